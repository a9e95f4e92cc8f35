#include "platform/handoff/index_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"

namespace plat::handoff {

using plat::text::Find;
using plat::text::GetKeyValue;
using plat::text::GetTextBetween;
using plat::text::ReplaceAll;
using plat::text::SplitString;

namespace {
plat::Status Damaged(std::u8string_view why) { return plat::Status::Fail(plat::text::G(why)); }

// True when no line of text is longer than kMaxIndexLineBytes.
bool LinesWithinLimit(std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end - start > kMaxIndexLineBytes) return false;
    start = end + 1;
  }
  return true;
}

std::string TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n')) --n;
  return std::string(s.substr(0, n));
}

std::string WithoutLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  return out;
}

constexpr const char* kIndexMarkers[] = {kIndexHeaderBegin, kIndexHeaderEnd,    kIndexLinksBegin,
                                         kIndexLinksEnd,    kIndexFixTextBegin, kIndexFixTextEnd};

bool HoldsMarker(std::string_view s) {
  for (const char* m : kIndexMarkers)
    if (Find(s, m) != std::string::npos) return true;
  return false;
}

// Writes the "[" of every section marker in s as `bracket`.
std::string BreakMarkers(std::string s, std::string_view bracket) {
  for (const char* m : kIndexMarkers) {
    const std::string_view marker(m);
    if (Find(s, marker) != std::string::npos)
      s = ReplaceAll(s, marker, std::string(bracket) + std::string(marker.substr(1)));
  }
  return s;
}

// The page address as the header stores it: a marker's "[" percent-encoded, and the "=" of
// a later key name inside it too, so that the address never stands for that key.
std::string EscapeHeaderUrl(std::string_view url) {
  std::string s = BreakMarkers(WithoutLineBreaks(url), "%5B");
  for (const char* key : {kIndexLocationName, kIndexLinkCount}) {
    const std::string_view k(key);
    for (std::size_t at = plat::text::FindNoCase(s, k); at != std::string::npos;
         at = plat::text::FindNoCase(s, k, at + k.size() + 2))
      s.replace(at + k.size() - 1, 1, "%3D");
  }
  return s;
}
}  // namespace

plat::Status ReadIndexFileText(std::string_view path, std::string& text) {
  std::string data;
  if (!plat::fs::ReadFile(path, data, kMaxIndexFileBytes)) {
    const int err = errno;
    if (err == EFBIG) return Damaged(u8"文件过大。");
    return plat::Status::Fail(plat::fs::ReadFailureReason(err));
  }
  data.resize(std::min(data.size(), data.find('\0')));  // a zero byte ends the text
  text = std::move(data);
  return {};
}

bool HoldsLinkListSection(std::string_view text) {
  return Find(text, kIndexHeaderBegin) != std::string::npos || Find(text, kIndexLinksBegin) != std::string::npos;
}

plat::Status IndexSections::Parse(const std::string& text) {
  if (text.size() > kMaxIndexFileBytes) return Damaged(u8"文件过大。");
  if (!LinesWithinLimit(text)) return Damaged(u8"有一行过长。");
  header = GetTextBetween(text, kIndexHeaderBegin, kIndexHeaderEnd);
  links = GetTextBetween(text, kIndexLinksBegin, kIndexLinksEnd);
  fixText = GetTextBetween(text, kIndexFixTextBegin, kIndexFixTextEnd);
  return {};
}

std::string IndexSections::HeaderValue(const std::string& key) const { return GetKeyValue(header, key); }

plat::Status SplitIndexLines(const std::string& section, std::vector<std::string>& lines) {
  // Count first, so that a section of too many lines allocates nothing.
  std::size_t count = 0;
  for (std::size_t start = 0; start < section.size();) {
    std::size_t end = section.find('\n', start);
    if (end == std::string::npos) end = section.size();
    if (end > start && ++count > kMaxIndexLines) return Damaged(u8"行数过多。");
    start = end + 1;
  }
  std::vector<std::string> out;
  out.reserve(count);
  SplitString(section, "\n", out, false);
  lines = std::move(out);
  return {};
}

std::string EscapeIndexTitle(std::string_view title) {
  // "［" (GBK A3 DB) instead of "[": the title still reads as it did.
  return ReplaceAll(BreakMarkers(WithoutLineBreaks(title), "\xA3\xDB"), "::", kIndexColonsEscape);
}

bool IsWritableIndexUrl(std::string_view url) {
  if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
  if (!url.empty() && (url.front() == ' ' || url.front() == '\t')) return false;  // a section is trimmed
  if (!url.empty() && url.back() == ':') return false;  // it would end in the separator's "::"
  // A lone lead byte at the end would take the first ':' of the separator as its second byte.
  std::size_t i = 0;
  while (i < url.size()) {
    if (plat::text::IsLeadByte(static_cast<unsigned char>(url[i])) && i + 1 == url.size()) return false;
    i = plat::text::NextChar(url, i);
  }
  return Find(url, "::") == std::string::npos && !HoldsMarker(url);
}

std::string IndexFile::ToText(std::size_t* leftOut) const {
  std::string t;
  auto line = [&t](std::string_view s) {
    t += s;
    t += "\r\n";
  };
  line(kIndexHeaderBegin);
  // A URL with a line break would end its line early and could stand for another key.
  line(kIndexLocationUrl + EscapeHeaderUrl(LocationUrl));
  line(kIndexLocationName + EscapeIndexTitle(LocationName));
  const std::size_t writable = static_cast<std::size_t>(
      std::count_if(Links.begin(), Links.end(), [](const IndexLink& l) { return IsWritableIndexUrl(l.url); }));
  if (leftOut) *leftOut = Links.size() - writable;
  line(kIndexLinkCount + std::to_string(writable));
  line(kIndexHeaderEnd);
  line(kIndexLinksBegin);
  for (const auto& l : Links)
    if (IsWritableIndexUrl(l.url)) line(l.url + "::" + EscapeIndexTitle(l.title));
  line(kIndexLinksEnd);
  return t;
}

plat::Status IndexFile::Save(std::string_view path, std::size_t* leftOut) const {
  plat::fs::AtomicWriter w;
  if (w.Open(path) && w.Write(ToText(leftOut)) && w.Commit()) return {};
  return plat::Status::Fail(plat::fs::WriteFailureReason(w.ErrorNumber()));
}

plat::Status IndexFile::Parse(const std::string& text) {
  IndexSections s;
  std::vector<std::string> lines;
  if (plat::Status parsed = s.Parse(text); !parsed) return parsed;
  if (plat::Status split = SplitIndexLines(s.links, lines); !split) return split;
  std::vector<IndexLink> links;
  links.reserve(lines.size());
  for (const auto& line : lines) {
    std::size_t at = Find(line, "::");
    IndexLink l;
    if (at == std::string::npos) {
      l.url = TrimRight(line);
      if (l.url.empty()) continue;  // a line of white space only
      l.title = l.url;
    } else {
      l.url = line.substr(0, at);
      l.title = ReplaceAll(TrimRight(std::string_view(line).substr(at + 2)), kIndexColonsEscape, "::");
    }
    links.push_back(std::move(l));
  }
  LocationUrl = s.HeaderValue(kIndexLocationUrl);
  LocationName = s.HeaderValue(kIndexLocationName);
  Links = std::move(links);
  return {};
}

plat::Status IndexFile::Load(std::string_view path) {
  std::string text;
  if (plat::Status read = ReadIndexFileText(path, text); !read) return read;
  return Parse(text);
}

}  // namespace plat::handoff
