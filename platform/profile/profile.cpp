/*
 * Reads and changes INI files while keeping the comments, blank lines and line ends around a
 * change. Parse cuts the text into sections of lines and indexes lower-cased section names and
 * keys by position; Get, Set and Remove go through these indexes, and Text joins the lines again.
 * Reader adds defaults and a size limit to lookups. Batch locks, loads, collects changes and
 * writes them at Commit, so changes without a Commit are lost. The free functions at the end do
 * one read or one write each.
 */
#include "platform/profile/profile.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/fs/atomic_writer.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace plat::profile {

namespace {

using plat::text::FindByte;
using plat::text::ToLowerAscii;
using plat::text::TrimWhite;

// A carriage return is dropped at the end only: an unfinished last line "a=1\r" still carries one,
// since Parse strips it only before a line feed.
std::string_view TrimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// The key of a "key=value" line, or nullopt for headers, comments and other lines.
std::optional<std::string_view> KeyOf(std::string_view line) {
  std::string_view t = TrimBlanks(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return std::nullopt;
  std::size_t eq = FindByte(t, '=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = TrimBlanks(t.substr(0, eq));
  if (key.empty()) return std::nullopt;
  return key;
}

// Expects a line that KeyOf accepted, so there is an "=". One pair of equal outer quotes is
// removed; a lone quote is a value of its own.
std::string_view ValueOf(std::string_view line) {
  std::size_t eq = FindByte(line, '=');
  std::string_view v = TrimBlanks(line.substr(eq + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// The section name of a "[name]" line, or nullopt.
std::optional<std::string_view> HeaderOf(std::string_view line) {
  std::string_view t = TrimBlanks(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  t.remove_prefix(1);
  // An unclosed "[abc" still names the section abc, and text after the first "]" is ignored.
  std::size_t close = FindByte(t, ']');
  return TrimBlanks(close == std::string_view::npos ? t : t.substr(0, close));
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The value as written after "key=": up to its first line break, quoted when reading it
// back would otherwise drop outer blanks or a pair of outer quotes.
std::string StoredValue(std::string_view value) {
  std::size_t br = value.find_first_of("\r\n");
  if (br != std::string_view::npos) value = value.substr(0, br);
  // Reading strips one pair of quotes, so "x" with its quotes is stored as ""x"" and comes back
  // whole.
  bool quote = !value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                                  value.back() == '\t' ||
                                  (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                                   value.back() == value.front()));
  return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

std::string CutValue(std::string_view v, int bufferSize) {
  if (bufferSize <= 0) return {};
  // One byte of the size is set aside as for a C string's end: a bufferSize of 10 gives a limit of
  // 9.
  return std::string(plat::text::CutAtChar(v, static_cast<std::size_t>(bufferSize) - 1));
}

// The lock lies on a file beside the INI file. Append mode creates it when needed and never
// empties it, and "e" keeps the descriptor from programs started meanwhile. The call blocks until
// the lock is free, and f must stay open as long as it is needed.
bool LockFile(plat::fs::File& f, std::string_view iniPath) {
  if (!f.Open(std::string(iniPath) + ".lock", "abe")) return false;
  int fd = ::fileno(f.Handle());
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

// ---- IniFile ----

bool IniFile::Load(std::string_view path, bool* missing) {
  if (missing) *missing = false;
  std::string data;
  if (!plat::fs::ReadFile(path, data, kMaxFileSize) ||
      static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) >= kMaxLines) {
    // A failed load leaves an empty but usable object, with just the preamble section.
    Parse({});
    // A link whose target is gone does not count as missing, so Batch does not take it for a new
    // file.
    if (missing) *missing = !plat::fs::Exists(path) && !plat::fs::IsLink(path);
    return false;
  }
  Parse(data);
  return true;
}

plat::Status CheckReadable(std::string_view path) {
  const std::string os = plat::fs::OsPath(path);
  struct stat own {};
  // lstat looks at the link itself, so only a path with nothing at all there passes as "no file".
  if (::lstat(os.c_str(), &own) != 0) {
    if (errno == ENOENT) return {};  // no file: the defaults
    return plat::Status::Fail(plat::fs::ReadFailureReason(errno));
  }
  std::string data;
  if (!plat::fs::ReadFile(path, data, kMaxFileSize)) {
    // Kept at once, because the stat below may overwrite errno.
    const int err = errno;
    struct stat target {};
    if (S_ISLNK(own.st_mode) && ::stat(os.c_str(), &target) != 0 && errno == ENOENT)
      return plat::Status::Fail(plat::text::G(u8"这是一个链接，它指向的文件不存在。"));
    return plat::Status::Fail(plat::fs::ReadFailureReason(err));
  }
  if (static_cast<std::size_t>(std::count(data.begin(), data.end(), '\n')) >= kMaxLines)
    return plat::Status::Fail(plat::text::G(u8"文件的行数过多。"));
  return {};
}

void IniFile::Parse(std::string_view text) {
  sections_.clear();
  index_.clear();
  // Section 0 holds the lines before the first header. It is never put in index_, so no name finds
  // it.
  sections_.emplace_back();
  std::size_t crlf = 0, lf = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    Line line;
    if (nl == std::string_view::npos) {
      line.text.assign(text.substr(pos));
      pos = text.size();
    } else {
      std::size_t end = nl;
      if (end > pos && text[end - 1] == '\r') {
        --end;
        line.eol = "\r\n";
        ++crlf;
      } else {
        line.eol = "\n";
        ++lf;
      }
      line.text.assign(text.substr(pos, end - pos));
      pos = nl + 1;
    }
    if (auto name = HeaderOf(line.text)) {
      Section s;
      s.name = std::string(*name);
      sections_.push_back(std::move(s));
      std::string lower = ToLowerAscii(*name);
      // emplace keeps the first entry: a second section of the same name stays in the file, but
      // lookups never reach it.
      index_.emplace(lower, sections_.size() - 1);
    }
    sections_.back().lines.push_back(std::move(line));
  }
  for (auto& s : sections_) Reindex(s);
  // New lines follow the majority. A tie, and so an empty file too, gives "\r\n".
  eol_ = (lf > crlf) ? "\n" : "\r\n";
}

// Must run after each insertion or removal of a line, since keys holds line positions. Of
// duplicate keys the first one counts.
void IniFile::Reindex(Section& s) {
  s.keys.clear();
  for (std::size_t i = 0; i < s.lines.size(); ++i)
    if (auto k = KeyOf(s.lines[i].text)) s.keys.emplace(ToLowerAscii(*k), i);
}

std::string IniFile::Text() const {
  std::string out;
  for (const auto& s : sections_)
    for (const auto& l : s.lines) {
      out += l.text;
      out += l.eol;
    }
  return out;
}

IniFile::Section* IniFile::FindSection(std::string_view section) {
  auto it = index_.find(ToLowerAscii(TrimBlanks(section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
  auto it = index_.find(ToLowerAscii(TrimBlanks(section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

// No value means that the section or the key is absent; a bare "key=" gives an empty string
// instead.
std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return std::nullopt;
  auto it = s->keys.find(ToLowerAscii(TrimBlanks(key)));
  if (it == s->keys.end()) return std::nullopt;
  return std::string(ValueOf(s->lines[it->second].text));
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

IniFile::Section& IniFile::NewSection(std::string_view name) {
  // The last line of the file gets its line end before anything follows it.
  for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
    // Sections without lines, such as an empty preamble, are passed over. Without the added line
    // end, "a=1" and a new section s would run together as "a=1[s]".
    if (it->lines.empty()) continue;
    if (it->lines.back().eol.empty()) it->lines.back().eol = eol_;
    break;
  }
  Section s;
  s.name = std::string(name);
  s.lines.push_back(Line{"[" + s.name + "]", eol_});
  sections_.push_back(std::move(s));
  index_.emplace(ToLowerAscii(name), sections_.size() - 1);
  return sections_.back();
}

bool IniFile::AddSection(std::string_view section) {
  section = TrimBlanks(section);
  // HeaderOf stops at the first "]", so a section "a]b" would be read back as "a".
  if (section.empty() || HasLineBreak(section) || FindByte(section, ']') != std::string_view::npos) return false;
  if (!FindSection(section)) NewSection(section);
  return true;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  key = TrimBlanks(key);
  // Such a key would not be found again: "a=b" reads back as key a, ";a" as a comment and "[a" as
  // a header. The check comes before AddSection, so a refused key leaves no new section behind.
  if (key.empty() || HasLineBreak(key) || FindByte(key, '=') != std::string_view::npos || key[0] == ';' ||
      key[0] == '[')
    return false;
  if (!AddSection(section)) return false;
  Section& s = *FindSection(section);
  std::string line = std::string(key) + "=" + StoredValue(value);
  auto it = s.keys.find(ToLowerAscii(key));
  if (it != s.keys.end()) {
    // The line keeps its place and line end, so the positions in keys still hold and no Reindex is
    // needed.
    s.lines[it->second].text = std::move(line);
    return true;
  }
  // After the section's last non-blank line, so blank lines before the next section stay.
  std::size_t at = s.lines.size();
  while (at > 1 && TrimBlanks(s.lines[at - 1].text).empty()) --at;
  if (at == s.lines.size() && s.lines.back().eol.empty()) s.lines.back().eol = eol_;
  // With the lines "[s]", "a=1" and a blank one, at is 2 and the new line lands between "a=1" and
  // the blank.
  s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(line), eol_});
  Reindex(s);
  return true;
}

// Removes one line only; if the key occurs again further down, that later line becomes its value.
bool IniFile::Remove(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return false;
  auto it = s->keys.find(ToLowerAscii(TrimBlanks(key)));
  if (it == s->keys.end()) return false;
  s->lines.erase(s->lines.begin() + static_cast<std::ptrdiff_t>(it->second));
  Reindex(*s);
  return true;
}

std::size_t IniFile::RemoveSections(const std::function<bool(std::string_view name)>& which) {
  const std::size_t before = sections_.size();
  // sections_[0] is the preamble, which has no name.
  sections_.erase(std::remove_if(sections_.begin() + 1, sections_.end(),
                                 [&](const Section& s) { return which(s.name); }),
                  sections_.end());
  // The sections behind a removed one have moved up, so all positions are taken anew; in file
  // order, the first of equal names wins again.
  index_.clear();
  for (std::size_t i = 1; i < sections_.size(); ++i) index_.emplace(ToLowerAscii(sections_[i].name), i);
  return before - sections_.size();
}

// ---- Reader ----

std::string Reader::GetString(std::string_view section, std::string_view key, std::string_view def,
                              int bufferSize) const {
  auto v = file_.Get(section, key);
  // The default is cut to the size as well. A key present with an empty value gives an empty
  // string, not the default.
  return CutValue(v ? std::string_view(*v) : def, bufferSize);
}

int Reader::GetInt(std::string_view section, std::string_view key, int def) const {
  auto v = file_.Get(section, key);
  // An empty value gives the default, but text without a leading number gives 0.
  return v && !v->empty() ? ParseDecimal(*v) : def;
}

// ---- Batch ----

Batch::Batch(std::string_view path) : path_(path) {
  // The lock is taken before the load and held until destruction, so no other Batch on this path
  // can write between this one's reading and writing.
  if (!LockFile(lock_, path_)) {
    errno_ = errno;
    return;
  }
  bool missing = false;
  // A missing file is a valid empty start. One that exists but cannot be loaded leaves ok_ false,
  // so Commit never replaces it with an empty text.
  ok_ = file_.Load(path_, &missing) || missing;
  if (!ok_) errno_ = errno;
}

Batch::~Batch() { lock_.Close(); }

bool Batch::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!ok_ || !file_.Set(section, key, value)) {
    failed_ = true;
    return false;
  }
  dirty_ = true;
  return true;
}

bool Batch::WriteInt(std::string_view section, std::string_view key, long long value) {
  return WriteString(section, key, std::to_string(value));
}

bool Batch::Commit() {
  if (!ok_) return false;
  // One refused write makes the result false even when the others reach the file.
  bool ok = !failed_;
  if (dirty_) {
    // A failed set leaves the rest of the batch to be written, as single writes would.
    // Users link their settings files to their own copies: the link stays, its file changes.
    plat::fs::AtomicWriter w;
    if (!w.Open(path_, plat::fs::AtomicWriter::Temp::Auto, plat::fs::AtomicWriter::FinalLink::Follow) ||
        !w.Write(file_.Text()) || !w.Commit()) {
      errno_ = w.ErrorNumber();
      ok = false;
    }
    dirty_ = false;
  }
  // The next Commit reports only on writes made after this one.
  failed_ = false;
  return ok;
}

// ---- single calls ----

std::string GetString(std::string_view section, std::string_view key, std::string_view def, std::string_view file,
                      int bufferSize) {
  return Reader(file).GetString(section, key, def, bufferSize);
}

int GetInt(std::string_view section, std::string_view key, int def, std::string_view file) {
  return Reader(file).GetInt(section, key, def);
}

bool WriteString(std::string_view section, std::string_view key, std::string_view value, std::string_view file) {
  Batch b(file);
  bool set = b.WriteString(section, key, value);
  // Commit stands first so that it runs even when the set failed; with nothing changed it writes
  // nothing.
  return b.Commit() && set;
}

bool WriteInt(std::string_view section, std::string_view key, long long value, std::string_view file) {
  return WriteString(section, key, std::to_string(value), file);
}

int ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  long long v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    // Checked after each digit, so v never comes near the limit of long long. Larger numbers are
    // clamped: "99999999999" gives INT_MAX, and with a minus sign INT_MAX + 1 is negated to
    // INT_MIN.
    if (v > INT_MAX) {
      v = static_cast<long long>(INT_MAX) + (neg ? 1 : 0);
      break;
    }
  }
  return static_cast<int>(neg ? -v : v);
}

}  // namespace plat::profile
