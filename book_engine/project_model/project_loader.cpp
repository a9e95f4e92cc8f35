// Loading a project in any of its forms: the binary project file, the text project form
// (a ".proj" without the magic, or the "index.ppr" entry of a ".qupak" package), and the
// chapter-list block of an ".index" file.
#include "book_engine/project_model/project_loader.h"

#include <cerrno>
#include <ctime>

#include "platform/handoff/index_file.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/records/book_settings.h"
#include "book_engine/text/field_string.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "platform/net/url.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/zip/zip.h"

namespace book {

using plat::handoff::SplitIndexLines;
using plat::text::G;
using plat::text::GetKeyValue;
using plat::text::GetTextBetween;

namespace {

constexpr std::uint64_t kMaxTextProject = 64ull << 20;  // a text project or ".index" file
constexpr std::uint64_t kMaxPackageIndex = 16ull << 20;  // "index.ppr" inside a package

// The sections of the text forms.
constexpr const char* kHeaderBegin = "[HEADER_BEGIN]";
constexpr const char* kLinksBegin = "[HREFURL_BEGIN]";
constexpr const char* kRulesBegin = "[FIXTEXT_BEGIN]";
constexpr const char* kHarvestBegin = "BEGIN::WEBHARVEST::";

// The host of an address, or the address itself when it does not parse.
std::string HostOrUrl(const std::string& url) {
  plat::net::UrlParts parts;
  return plat::net::ParseUrl(url, parts) ? parts.Server : url;
}

// Fills the times and size of a chapter from its file and the project file's time.
void StampChapter(ChapterItem& item, const CBookSettings& settings, std::time_t projectTime) {
  StampChapterFile(item, settings.GetFullPath(item.FileName), projectTime);
}

// The lines of a section, split at LF. A line holding only white space (the CR of a blank
// CR LF line) is dropped like an empty one: it is no chapter. False when the section has
// more lines than an index file may hold (each line becomes a record with a file look-up).
bool Lines(const std::string& text, std::vector<std::string>& lines) {
  if (!SplitIndexLines(text, lines)) return false;
  std::erase_if(lines, [](const std::string& l) { return plat::text::TrimWhite(l).empty(); });
  return true;
}

bool ReadTextProject(const std::string& text, CBookSettings& s, ChapterList& chapters, std::time_t projectTime,
                     const ProjectDefaults& defaults) {
  const std::string header = GetTextBetween(text, kHeaderBegin, "[HEADER_END]");
  const std::string links = GetTextBetween(text, kLinksBegin, "[HREFURL_END]");
  const std::string rules = GetTextBetween(text, kRulesBegin, "[FIXTEXT_END]");
  std::vector<std::string> ruleLines, linkLines;
  if (!Lines(rules, ruleLines) || !Lines(links, linkLines)) return false;

  s.Rules.clear();
  if (!rules.empty()) {
    s.FixText = ParseLeadingInt(GetKeyValue(rules, "FIXTEXT="));
    s.Htm2Txt = ParseLeadingInt(GetKeyValue(rules, "HTML2TXT="));
    for (const std::string& line : ruleLines)
      if (line.compare(0, 4, "FIX=") == 0) s.Rules.push_back(ParseFixRule(line.substr(4)));
  } else {
    s.FixText = defaults.FixText;
    s.Htm2Txt = defaults.Htm2Txt;
    s.Rules = defaults.Rules;
  }

  s.LocationName = GetKeyValue(header, "LOCATION_NAME=");
  s.LocationUrl = GetKeyValue(header, "LOCATION_URL=");
  s.BookTitle = GetKeyValue(header, "BOOK_NAME=");
  if (s.BookTitle.empty()) s.BookTitle = CPathSplit(s.ProjectPath).GetTitle();
  s.BookFileName = GetKeyValue(header, "JAR_FILENAME=");
  if (s.BookFileName.empty()) s.BookFileName = s.BookTitle;
  s.JarBookTitle = GetKeyValue(header, "JAR_BOOKNAME=");
  if (s.JarBookTitle.empty()) s.JarBookTitle = s.BookTitle;
  s.Bjarname = header.find("BOOK_BJARNAME=") == std::string::npos
                   ? 1
                   : ParseLeadingInt(GetKeyValue(header, "BOOK_BJARNAME="));
  s.BookAuthor = GetKeyValue(header, "BOOK_AUTHOR=");
  s.BookWhereForm = GetKeyValue(header, "BOOK_WHEREFORM=");
  s.Producers = GetKeyValue(header, "PRODUCERS=");
  if (header.find("PRODUCERS=") == std::string::npos || s.Producers.empty()) s.Producers = defaults.Producers;
  s.ProducersEmail = GetKeyValue(header, "PRODUCERSEMAIL=");
  if (header.find("PRODUCERSEMAIL=") == std::string::npos || s.ProducersEmail.empty())
    s.ProducersEmail = defaults.ProducersEmail;
  s.BookBjarFile = 1;
  s.JarFileName = s.JarBookTitle;
  if (s.BookAuthor.empty()) s.BookAuthor = HostOrUrl(s.LocationUrl);
  if (s.BookWhereForm.empty()) s.BookWhereForm = HostOrUrl(s.LocationUrl);

  int n = 0;
  for (const std::string& line : linkLines) {
    ChapterItem item;
    CBookSettings::ParseChapterLine(line, item);
    item.Index = ++n;
    StampChapter(item, s, projectTime);
    chapters.push_back(std::move(item));
  }
  return true;
}

bool ReadWebHarvestBlock(const std::string& text, CBookSettings& s, ChapterList& chapters, std::time_t projectTime,
                         const ProjectDefaults& defaults) {
  std::vector<std::string> lines;
  if (!Lines(GetTextBetween(text, kHarvestBegin, "END::WEBHARVEST"), lines)) return false;
  if (lines.size() < 2) return true;
  // Lines end in CR LF in files made on the original platform: the CR is not part of a field.
  for (auto& line : lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string first = lines[0];
  if (first.compare(0, 9, "BOOKNAME=") == 0) first.erase(0, 9);
  CFieldString book(first);
  s.BookTitle = s.JarBookTitle = s.BookFileName = book.GetField(0, ';');
  s.LocationUrl = book.GetField(1, ';');
  s.LocationName = book.GetField(2, ';');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    CFieldString f(lines[i]);
    ChapterItem item;
    item.Title = item.OrigTitle = f.GetField(0, ':');
    item.FileName = item.OrigPath = f.GetField(1, ':');
    item.Index = static_cast<std::int32_t>(i);
    StampChapter(item, s, projectTime);
    chapters.push_back(std::move(item));
  }
  s.FixText = defaults.FixText;
  s.Htm2Txt = defaults.Htm2Txt;
  s.Producers = defaults.Producers;
  s.ProducersEmail = defaults.ProducersEmail;
  s.Rules = defaults.Rules;
  s.BookAuthor = s.BookWhereForm = HostOrUrl(s.LocationUrl);
  return true;
}

// The text of the first entry named exactly "index.ppr"; false when the archive is damaged
// or the entry cannot be read.
bool ReadPackageIndex(const std::string& path, std::string& text) {
  plat::zip::ZipReader zip;
  if (!zip.Open(path)) return false;
  text.clear();
  auto index = zip.Find("index.ppr");
  if (!index) return true;  // a package without it loads as an empty text project
  return zip.ExtractToMemory(*index, text, kMaxPackageIndex);
}

}  // namespace

void CBookSettings::ParseChapterLine(const std::string& line, ChapterItem& item) {
  std::vector<std::string> pieces = SplitColons(line, 6);
  item.Title = std::string(plat::text::TrimWhite(pieces[0]));
  item.OrigPath = std::string(plat::text::TrimWhite(pieces[1]));
  item.FileName = std::string(plat::text::TrimWhite(pieces[2]));
  item.OrigTitle = item.Title;
}

namespace {

// Both loads: strict refuses what cannot be a project (see OpenProjectFile).
plat::Result<ProjectLoad> Load(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults,
                               bool strict, const std::string& readPath = {}) {
  // A copy: the load may change the settings.
  const std::string path = readPath.empty() ? settings.ProjectPath : readPath;
  auto unreadable = [](std::u8string_view why) { return plat::Result<ProjectLoad>(ProjectLoad::Unreadable, G(why)); };
  std::string magic;
  if (!plat::fs::ReadPrefix(path, 6, magic)) return {ProjectLoad::Unreadable, plat::fs::ReadFailureReason(errno)};
  if (magic == CProjectFile::kMagic) {
    if (CProjectFile().ReadProject(path, settings, chapters)) return ProjectLoad::Loaded;
    return unreadable(u8"工程文件已经损坏(记录的位置或长度超出文件)。");
  }

  const std::string ext = plat::text::ToLowerAscii(CPathSplit(path).GetExt());
  const bool textForm = ext == ".index" || ext == ".proj";
  if (strict && !textForm && ext != ".qupak") return ProjectLoad::NotAProject;
  std::string text;
  if (ext != ".qupak") {
    if (!plat::fs::ReadFile(path, text, kMaxTextProject)) return {ProjectLoad::Unreadable, plat::fs::ReadFailureReason(errno)};
    text.resize(std::min(text.size(), text.find('\0')));  // the text ends at its first NUL
    // A text form is known by its sections.
    if (strict && textForm) {
      bool marked = false;
      for (const char* mark : {kHeaderBegin, kLinksBegin, kRulesBegin, kHarvestBegin})
        marked = marked || text.find(mark) != std::string::npos;
      if (!marked) return ProjectLoad::NotAProject;
    }
  }
  if (!textForm && ext != ".qupak") {
    chapters.clear();
    return ProjectLoad::Loaded;
  }
  if (ext == ".qupak" && !ReadPackageIndex(path, text)) return unreadable(u8"工程包已经损坏，不能读出其中的index.ppr。");

  // Work on copies so that nothing changes unless the whole load succeeds.
  CBookSettings s = settings;
  ChapterList list;
  std::time_t projectTime = plat::fs::ModTime(path).value_or(std::time(nullptr));
  bool read = ext == ".index" ? ReadWebHarvestBlock(text, s, list, projectTime, defaults)
                               : ReadTextProject(text, s, list, projectTime, defaults);
  if (!read) return unreadable(u8"一个段落的行数超过了上限。");
  settings = std::move(s);
  chapters = std::move(list);
  return ProjectLoad::Loaded;
}

}  // namespace

int CBookSettings::LoadProject(ChapterList& chapters, const ProjectDefaults& defaults) {
  return LoadProjectFile(*this, chapters, defaults) ? 1 : 0;
}

plat::Status LoadProjectFile(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults,
                             const std::string& readPath) {
  plat::Result<ProjectLoad> r = Load(settings, chapters, defaults, false, readPath);
  return r == ProjectLoad::Loaded ? plat::Status() : plat::Status::Fail(r.Error());
}

plat::Result<ProjectLoad> OpenProjectFile(CBookSettings& settings, ChapterList& chapters, const ProjectDefaults& defaults) {
  return Load(settings, chapters, defaults, true);
}

}  // namespace book
