#include "book_engine/project_files/project_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>

#include "book_engine/text/encodings.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/atomic_writer.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"

namespace book {

namespace {

// Largest project file the reader accepts (a project of many thousands of chapters is a
// few megabytes).
constexpr std::uint64_t kMaxProjectFile = 256ull << 20;

// Where the fields of the 64-byte file header are.
namespace header_at {
constexpr std::size_t kVersion = 6;           // u16 1
constexpr std::size_t kFieldSize = 8;         // u32 56, the bytes after this field
constexpr std::size_t kFlag = 13;             // 1, of the bytes 00 01 00 00 at 12
constexpr std::size_t kHeaderTextAt = 16;     // u32 offset of the header-text section
constexpr std::size_t kCommentAt = 20;        // u32 offset of the comment section
constexpr std::size_t kCountAt = 24;          // u32 offset of the chapter-count field
constexpr std::size_t kReservedAt = 28;       // three u32 offsets of the reserved sections
constexpr std::size_t kIntroAt = 40;          // u32 offset of the introduction section
constexpr std::size_t kEndAt = 44;            // the u32 offset of the end field, four times
constexpr std::size_t kLocationLength = 60;   // u32 length of the location text
}  // namespace header_at
constexpr std::uint32_t kHeaderFieldSize = 56;

// The settings entries of the header text, in the order the writer puts them: each key
// with its text field (GBK in memory, UTF-8 in the file) or its number field. Keys end with
// '=', so none is the start of another.
struct HeaderKey {
  const char* key;
  std::string CBookSettings::*text;
  int CBookSettings::*number;
};
constexpr HeaderKey kHeaderKeys[] = {
    {"locationname=", &CBookSettings::LocationName, nullptr},
    {"locationurl=", &CBookSettings::LocationUrl, nullptr},
    {"booktitle=", &CBookSettings::BookTitle, nullptr},
    {"bookfilename=", &CBookSettings::BookFileName, nullptr},
    {"jarbooktitle=", &CBookSettings::JarBookTitle, nullptr},
    {"jarfilename=", &CBookSettings::JarFileName, nullptr},
    {"bookauthor=", &CBookSettings::BookAuthor, nullptr},
    {"bookwhereform=", &CBookSettings::BookWhereForm, nullptr},
    {"producers=", &CBookSettings::Producers, nullptr},
    {"producersemail=", &CBookSettings::ProducersEmail, nullptr},
    {"bookbjarname=", nullptr, &CBookSettings::Bjarname},
    {"bookbjarfile=", nullptr, &CBookSettings::BookBjarFile},
    {"fixtext=", nullptr, &CBookSettings::FixText},
    {"html2txt=", nullptr, &CBookSettings::Htm2Txt},
};
constexpr const char* kRuleKey = "fix=";

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU32At(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t GetU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The 64-byte block of a chapter, byte for byte.
std::string PackBlock(const ChapterItem& c) {
  std::string b;
  b.reserve(ChapterItem::kBlockSize);
  PutU32(b, c.RecordSize);
  PutU32(b, c.Reserved1);
  PutU32(b, static_cast<std::uint32_t>(c.Index));
  PutU32(b, c.Reserved2);
  b.push_back(static_cast<char>(c.FileType));
  b.push_back(static_cast<char>(c.Reserved3));
  b.push_back(static_cast<char>(c.LockFlags));
  b.push_back(static_cast<char>(c.DownloadState));
  b.append(c.UpdateTime, ChapterItem::kTimeSize);
  b.append(c.DownloadTime, ChapterItem::kTimeSize);
  PutU32(b, static_cast<std::uint32_t>(c.FileSize));
  b.append(reinterpret_cast<const char*>(c.Reserved4), sizeof c.Reserved4);
  return b;
}

void UnpackBlock(const unsigned char* p, ChapterItem& c) {
  c.RecordSize = GetU32(p);
  c.Reserved1 = GetU32(p + 4);
  c.Index = static_cast<std::int32_t>(GetU32(p + 8));
  c.Reserved2 = GetU32(p + 12);
  c.FileType = p[16];
  c.Reserved3 = p[17];
  c.LockFlags = p[18];
  c.DownloadState = p[19];
  std::memcpy(c.UpdateTime, p + 20, ChapterItem::kTimeSize);
  std::memcpy(c.DownloadTime, p + 36, ChapterItem::kTimeSize);
  c.UpdateTime[ChapterItem::kTimeSize - 1] = 0;
  c.DownloadTime[ChapterItem::kTimeSize - 1] = 0;
  c.FileSize = static_cast<std::int32_t>(GetU32(p + 52));
  std::memcpy(c.Reserved4, p + 56, sizeof c.Reserved4);
}

void AppendEntry(std::string& out, const std::string& key, const std::string& utf8Value) {
  out += key;
  out += utf8Value;
  out.push_back('\0');
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Calls take(piece) for each piece of text that ends with a NUL (bytes after the last NUL
// are ignored), at most maxPieces times. Pieces are handed over one by one: a text of many
// NULs would otherwise become a list many times its own size.
template <class Take>
void ForEachNulPiece(std::string_view text, std::size_t maxPieces, Take take) {
  std::size_t start = 0;
  for (std::size_t n = 0; n < maxPieces; ++n) {
    std::size_t end = text.find('\0', start);
    if (end == std::string_view::npos) return;
    take(text.substr(start, end - start));
    start = end + 1;
  }
}

// The first n NUL-ended pieces of text; pieces the text lacks are empty.
std::vector<std::string> NulPieces(std::string_view text, std::size_t n) {
  std::vector<std::string> pieces;
  pieces.reserve(n);
  ForEachNulPiece(text, n, [&](std::string_view p) { pieces.emplace_back(p); });
  pieces.resize(n);
  return pieces;
}

// A bounded view of the whole file.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  // The u32 at off, when 4 bytes are there.
  std::optional<std::uint32_t> U32(std::uint64_t off) const {
    if (off > data_.size() || data_.size() - off < 4) return std::nullopt;
    return GetU32(reinterpret_cast<const unsigned char*>(data_.data() + off));
  }
  // n bytes at off, when they are all there.
  std::optional<std::string_view> Bytes(std::uint64_t off, std::uint64_t n) const {
    if (off > data_.size() || data_.size() - off < n) return std::nullopt;
    return data_.substr(off, n);
  }
  // A section at off: a u32 length and that many bytes.
  std::optional<std::string_view> Section(std::uint64_t off) const {
    auto len = U32(off);
    if (!len) return std::nullopt;
    return Bytes(off + 4, *len);
  }
  std::uint64_t Size() const { return data_.size(); }

 private:
  std::string_view data_;
};

}  // namespace

CProjectFile::CProjectFile() {
  for (auto& r : reserved_) r.clear();
}

std::string CProjectFile::GetCommentText() { return "#"; }

std::string FormatFixRule(const FixRule& r) {
  std::string sep;
  if (r.Separator != 0) sep.push_back(r.Separator);
  return std::to_string(r.ID) + "::" + std::to_string(r.Int1) + "::" + std::to_string(r.Int2) + "::" + r.Str1 +
         "::" + r.Str2 + "::" + r.Str3 + "::" + sep + "::" + std::to_string(r.Int3);
}

FixRule ParseFixRule(const std::string& text) {
  std::vector<std::string> p = SplitColons(text, 8);
  FixRule r;
  r.ID = ParseLeadingInt(p[0]);
  r.Int1 = ParseLeadingInt(p[1]);
  r.Int2 = ParseLeadingInt(p[2]);
  r.Str1 = p[3];
  r.Str2 = p[4];
  r.Str3 = p[5];
  std::size_t i = p[6].find_first_not_of(" \t\r\n\v\f");
  r.Separator = i == std::string::npos ? '\0' : p[6][i];
  r.Int3 = ParseLeadingInt(p[7]);
  FitRuleParameters(r);
  return r;
}

std::string CProjectFile::BuildHeaderText(const CBookSettings& s) {
  std::string out;
  for (const HeaderKey& k : kHeaderKeys)
    AppendEntry(out, k.key, k.text ? AnsiToUtf8(s.*k.text) : std::to_string(s.*k.number));
  for (const FixRule& r : s.Rules) {
    // Each text converted on its own, so that a lone lead byte at the end of a text (or a
    // separator byte of 0x80 or more) cannot swallow the "::" after it; for whole
    // characters this is the same as converting the entry at once.
    std::string sep;
    if (r.Separator != 0) sep.push_back(r.Separator);
    out += kRuleKey + std::to_string(r.ID) + "::" + std::to_string(r.Int1) + "::" + std::to_string(r.Int2);
    for (const std::string* t : {&r.Str1, &r.Str2, &r.Str3, static_cast<const std::string*>(&sep)}) out += "::" + AnsiToUtf8(*t);
    out += "::" + std::to_string(r.Int3);
    out.push_back('\0');
  }
  return out;
}

std::string CProjectFile::BuildChapterText(const ChapterItem& c) {
  std::string out;
  for (const std::string* t : {&c.Title, &c.FileName, &c.OrigTitle, &c.OrigPath}) {
    out += AnsiToUtf8(*t);
    out.push_back('\0');
  }
  return out;
}

int CProjectFile::WriteProject(const std::string& path, const CBookSettings& s, ChapterList chapters) {
  return Write([&](plat::fs::AtomicWriter& out) { return out.Open(path); }, s, std::move(chapters));
}

int CProjectFile::WriteProject(const plat::fs::HeldFolder& folder, const std::string& name, const CBookSettings& s,
                               ChapterList chapters) {
  return Write([&](plat::fs::AtomicWriter& out) { return out.Open(folder, name); }, s, std::move(chapters));
}

int CProjectFile::Write(const std::function<bool(plat::fs::AtomicWriter&)>& open, const CBookSettings& s,
                        ChapterList chapters) {
  error_.clear();
  auto fail = [this](int errnum) {
    error_ = plat::fs::WriteFailureReason(errnum);
    return 0;
  };
  std::string location = AnsiToUtf8(s.LocationUrl);
  location.push_back('\0');
  location += AnsiToUtf8(s.LocationName);
  location.push_back('\0');
  std::string headerText = BuildHeaderText(s);
  std::string comment = GetCommentText();
  std::string intro = AnsiToUtf8(s.Intro);
  headerTextLength_ = static_cast<std::uint32_t>(headerText.size());
  commentLength_ = static_cast<std::uint32_t>(comment.size());

  // Offsets follow from the lengths; the file format has 32-bit offsets.
  std::uint64_t offHeaderText = kHeaderSize + location.size();
  std::uint64_t offComment = offHeaderText + 4 + headerText.size();
  std::uint64_t offReserved[3];
  offReserved[0] = offComment + 4 + comment.size();
  offReserved[1] = offReserved[0] + 4 + reserved_[0].size();
  offReserved[2] = offReserved[1] + 4 + reserved_[1].size();
  std::uint64_t offIntro = offReserved[2] + 4 + reserved_[2].size();
  std::uint64_t offEnd = offIntro + 4 + intro.size();
  std::uint64_t offCount = offEnd + 4;
  if (offCount > UINT32_MAX || chapters.size() > UINT32_MAX) return fail(EFBIG);

  header_.fill(0);
  std::memcpy(header_.data(), kMagic, 6);
  header_[header_at::kVersion] = 1;
  PutU32At(&header_[header_at::kFieldSize], kHeaderFieldSize);
  header_[header_at::kFlag] = 1;
  PutU32At(&header_[header_at::kHeaderTextAt], static_cast<std::uint32_t>(offHeaderText));
  PutU32At(&header_[header_at::kCommentAt], static_cast<std::uint32_t>(offComment));
  PutU32At(&header_[header_at::kCountAt], static_cast<std::uint32_t>(offCount));
  for (int i = 0; i < 3; ++i)
    PutU32At(&header_[header_at::kReservedAt + 4 * i], static_cast<std::uint32_t>(offReserved[i]));
  PutU32At(&header_[header_at::kIntroAt], static_cast<std::uint32_t>(offIntro));
  for (int i = 0; i < 4; ++i) PutU32At(&header_[header_at::kEndAt + 4 * i], static_cast<std::uint32_t>(offEnd));
  PutU32At(&header_[header_at::kLocationLength], static_cast<std::uint32_t>(location.size()));

  std::string head(reinterpret_cast<const char*>(header_.data()), header_.size());
  head += location;
  PutU32(head, headerTextLength_);
  head += headerText;
  PutU32(head, commentLength_);
  head += comment;
  for (const std::string& r : reserved_) {
    PutU32(head, static_cast<std::uint32_t>(r.size()));
    head += r;
  }
  PutU32(head, static_cast<std::uint32_t>(intro.size()));
  head += intro;
  PutU32(head, 0);
  PutU32(head, static_cast<std::uint32_t>(chapters.size()));

  plat::fs::AtomicWriter out;
  if (!open(out) || !out.Write(head)) return fail(out.ErrorNumber());
  for (ChapterItem& c : chapters) {
    std::string text = BuildChapterText(c);
    if (text.size() > UINT32_MAX - kHeaderSize) return fail(EFBIG);
    c.RecordSize = static_cast<std::uint32_t>(kHeaderSize + text.size());
    if (!out.Write(PackBlock(c)) || !out.Write(text)) return fail(out.ErrorNumber());
  }
  return out.Commit() ? 1 : fail(out.ErrorNumber());
}

int CProjectFile::ReadProject(const std::string& path, CBookSettings& settings, ChapterList& chapters) {
  plat::fs::File f;
  if (!f.Open(path, "rb")) return 0;
  if (!f.ReadExact(header_.data(), header_.size())) return 0;
  if (std::memcmp(header_.data(), kMagic, 6) != 0) return 0;
  auto size = f.Size();
  if (!size || *size > kMaxProjectFile || *size < kHeaderSize) return 0;
  std::string data(static_cast<std::size_t>(*size), '\0');
  if (!f.Seek(0) || !f.ReadExact(data.data(), data.size())) return 0;
  f.Close();
  // The file may have changed between the two reads.
  if (std::memcmp(data.data(), header_.data(), kHeaderSize) != 0) return 0;
  Reader in(data);

  // Everything is read into copies, which replace the caller's only when the whole file
  // was sound.
  CBookSettings s = settings;
  ChapterList added;

  s.LocationUrl.clear();
  s.LocationName.clear();
  std::uint32_t locationLength = GetU32(&header_[header_at::kLocationLength]);
  if (locationLength > 0) {
    auto loc = in.Bytes(kHeaderSize, locationLength);
    if (!loc) return 0;
    std::vector<std::string> pieces = NulPieces(*loc, 2);
    s.LocationUrl = Utf8ToAnsi(pieces[0]);
    s.LocationName = Utf8ToAnsi(pieces[1]);
  }

  auto headerText = in.Section(GetU32(&header_[header_at::kHeaderTextAt]));
  if (!headerText) return 0;
  headerTextLength_ = static_cast<std::uint32_t>(headerText->size());
  if (!headerText->empty()) {
    s.Rules.clear();
    ForEachNulPiece(*headerText, SIZE_MAX, [&](std::string_view entry) {
      std::size_t eq = entry.find('=');
      if (eq == std::string_view::npos) return;
      std::string value(entry.substr(eq + 1));
      for (const HeaderKey& k : kHeaderKeys) {
        if (!StartsWith(entry, k.key)) continue;
        if (k.text) s.*k.text = Utf8ToAnsi(value);
        else s.*k.number = ParseLeadingInt(value);
        return;
      }
      if (StartsWith(entry, kRuleKey)) s.Rules.push_back(ParseFixRule(Utf8ToAnsi(value)));
    });
  }

  // The comment section is not used.
  auto intro = in.Section(GetU32(&header_[header_at::kIntroAt]));
  if (!intro) return 0;
  if (!intro->empty()) s.Intro = Utf8ToAnsi(*intro);

  std::uint64_t offCount = GetU32(&header_[header_at::kCountAt]);
  auto count = in.U32(offCount);
  if (!count) return 0;
  std::uint64_t pos = offCount + 4;
  // Every record takes at least its 64-byte block.
  if (*count > (in.Size() - pos) / ChapterItem::kBlockSize) return 0;
  added.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto block = in.Bytes(pos, ChapterItem::kBlockSize);
    if (!block) return 0;
    ChapterItem c;
    UnpackBlock(reinterpret_cast<const unsigned char*>(block->data()), c);
    if (c.RecordSize < ChapterItem::kBlockSize) return 0;
    auto text = in.Bytes(pos + ChapterItem::kBlockSize, c.RecordSize - ChapterItem::kBlockSize);
    if (!text) return 0;
    std::vector<std::string> pieces = NulPieces(*text, 4);
    c.Title = Utf8ToAnsi(pieces[0]);
    c.FileName = Utf8ToAnsi(pieces[1]);
    c.OrigTitle = Utf8ToAnsi(pieces[2]);
    c.OrigPath = Utf8ToAnsi(pieces[3]);
    pos += c.RecordSize;
    added.push_back(std::move(c));
  }

  settings = std::move(s);
  if (chapters.empty())
    chapters = std::move(added);
  else
    chapters.insert(chapters.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  return 1;
}

std::string FormatTimeStamp(std::time_t t, char (&field)[ChapterItem::kTimeSize]) {
  std::memset(field, 0, sizeof field);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return {};
  char buf[64];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d:%H%M%S", &tm);
  n = std::min(n, ChapterItem::kTimeSize - 1);
  std::memcpy(field, buf, n);
  return std::string(field, n);
}

std::int32_t ChapterFileSizeField(std::uint64_t size) {
  constexpr std::uint64_t kLargest = 0x7FFFFFFF;
  return static_cast<std::int32_t>(std::min(size, kLargest));
}

void StampChapterFile(ChapterItem& item, const std::string& file, std::time_t projectTime) {
  const std::uint64_t size = plat::fs::IsRegularFile(file) ? plat::fs::FileSize(file).value_or(0) : 0;
  FormatTimeStamp(plat::fs::ModTime(file).value_or(projectTime), item.UpdateTime);
  FormatTimeStamp(projectTime, item.DownloadTime);
  item.FileSize = ChapterFileSizeField(size);
}

}  // namespace book
