#include "book_engine/builders/jar/jar_builder.h"

#include "book_engine/builders/build_output.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "book_engine/text/unicode_file.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/thread/ordered_pool.h"

namespace book {

namespace {

JarTemplateSource& TemplateSourceSlot() {
  static JarTemplateSource source;
  return source;
}

const std::string& AboutTitle() {
  static const std::string s = plat::text::Utf8ToGbk("关于");
  return s;
}

const std::string& DefaultJarName() {
  static const std::string s = plat::text::Utf8ToGbk("小说");
  return s;
}

// A text as a text-mode read gives it: every CR LF becomes LF.
std::string TextModeRead(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out.push_back(raw[i]);
  }
  return out;
}

// The phone text of a text-mode text, as CUnicodeFile writes it line by line; no bytes for
// a text without any line.
std::string PhoneTextOf(std::string_view text, int mode) {
  return text.empty() ? std::string() : EncodePhoneText(text, mode);
}

// Writes a work file of the build: 0, or the system's error number of the failed write.
int WriteWorkFile(const std::string& path, std::string_view data) {
  plat::fs::File f;
  errno = 0;
  if (!f.Open(path, "wb") || !f.Write(data)) return errno ? errno : EIO;
  if (!f.Close()) return errno ? errno : EIO;
  return 0;
}

std::string Numbered(const std::string& stem, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "_%02d", n);
  return stem + buf;
}

}  // namespace

void SetJarTemplateSource(JarTemplateSource source) { TemplateSourceSlot() = std::move(source); }
const JarTemplateSource& GetJarTemplateSource() { return TemplateSourceSlot(); }

// ---------------------------------------------------------------------------------------
// One jar

CJarBuilder::CJarBuilder() : TemplateSource(GetJarTemplateSource()), work_(std::make_unique<plat::fs::TempDir>("quillo-jar")) {}

CJarBuilder::~CJarBuilder() = default;

std::string CJarBuilder::WorkFile(const std::string& sourcePath, const char* ext) const {
  if (!work_ || !work_->Ok()) return {};
  return work_->Join(MakeSafeFileName(CPathSplit(sourcePath).GetTitle()) + ext);
}

std::string CJarBuilder::EncodePhoneText(std::string_view text) const { return book::EncodePhoneText(text, TextMode); }

bool CJarBuilder::ExtractTemplate() {
  std::string_view bytes = TemplateSource ? TemplateSource(ResourceId) : std::string_view();
  if (bytes.empty()) return false;
  plat::zip::ZipReader reader;
  if (!reader.OpenMemory(std::string(bytes))) return false;
  std::vector<std::string> names, data;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < reader.Entries().size(); ++i) {
    const plat::zip::ZipEntry& e = reader.Entries()[i];
    std::string content;
    if (!e.IsDir()) {
      if (total + e.uncompressedSize > kMaxTemplateBytes) return false;
      if (!reader.ExtractToMemory(i, content, kMaxTemplateBytes - total)) return false;
      total += content.size();
    }
    names.push_back(e.name);
    data.push_back(std::move(content));
  }
  // A reader program: at least its main class.
  if (names.empty()) return false;
  if (Module) {
    std::string mainClass = Module->MainClass;
    for (char& c : mainClass)
      if (c == '.') c = '/';
    mainClass += ".class";
    bool found = false;
    for (const auto& n : names) found = found || n == mainClass;
    if (!found) return false;
  }
  TemplateNames = std::move(names);
  templateData_ = std::move(data);
  return true;
}

bool CJarBuilder::OpenJar(const CBookSettings& settings, const std::string& path, const std::string& name) {
  JarPath = path.empty() ? DefaultJarName() : path;
  BookName = name.empty() ? JarPath : name;
  CloseJar();
  error_.clear();
  std::string folder = GetDriveDir(JarPath);
  if (!folder.empty() && !CreateDirectoryTree(folder)) {
    error_ = plat::fs::FolderFailureReason(folder, errno);
    return false;
  }
  JarPath = CPathSplit(JarPath).GetPathNoExt() + ".jar";
  estimateCount_ = 0;
  estimateSum_ = 0;
  if (!archive_.Create(JarPath)) {
    error_ = archive_.Error();
    return false;
  }
  for (std::size_t i = 0; i < TemplateNames.size() && i < templateData_.size(); ++i) {
    if (!archive_.AddFromMemory(TemplateNames[i], templateData_[i])) {
      error_ = archive_.Error();
      archive_.Abort();
      return false;
    }
  }
  Entries.clear();
  JarOpen = true;
  if (!AddManifestAndAbout(settings)) {
    // A jar without its manifest or about entry is no book: nothing is left of it.
    if (error_.empty()) error_ = archive_.Error();
    archive_.Abort();
    JarOpen = false;
    Entries.clear();
    return false;
  }
  return true;
}

bool CJarBuilder::AddManifestAndAbout(const CBookSettings& settings) {
  if (!archive_.AddFromMemory("META-INF\\MANIFEST.MF", BuildManifestText())) return false;
  std::string about = BuildAboutText(settings);
  return AddChapterData(about, AboutTitle(), static_cast<int>(about.size()));
}

bool CJarBuilder::CloseJar() {
  if (!JarOpen) return true;
  bool ok = archive_.AddFromMemory(IndexName, BuildIndexText());
  ok = archive_.Close() && ok;
  if (!ok) error_ = archive_.Error();  // the first failure's reason
  if (archive_.IsOpen()) archive_.Abort();
  JarOpen = false;
  Entries.clear();
  if (plat::fs::IsFile(JarPath)) WriteJadFile();
  return ok;
}

bool CJarBuilder::AddEntry(std::string_view data, const std::string* filePath, const std::string& title, int size,
                           const plat::zip::PackedData* packed) {
  if (!JarOpen) return false;
  std::string name = std::to_string(Entries.size()) + ".txt";
  bool ok = packed     ? archive_.AddPacked(name, *packed)
            : filePath ? archive_.AddFromFile(name, *filePath)
                       : archive_.AddFromMemory(name, data);
  if (ok) Entries.push_back(JarEntry{title, size, 0, name});
  else error_ = archive_.Error();
  return ok;
}

bool CJarBuilder::AddChapterFile(const std::string& path, const std::string& title, int size) {
  return AddEntry({}, &path, title.empty() ? CPathSplit(path).GetTitle() : title, size);
}

bool CJarBuilder::AddChapterData(std::string_view data, const std::string& title, int size) {
  return AddEntry(data, nullptr, title, size);
}

long long CJarBuilder::EstimateJarSize() const {
  // A running sum over the archive's entries (a new archive starts with none).
  const auto& entries = archive_.Entries();
  if (entries.size() < estimateCount_) estimateCount_ = 0, estimateSum_ = 0;
  for (; estimateCount_ < entries.size(); ++estimateCount_) {
    const auto& e = entries[estimateCount_];
    estimateSum_ += static_cast<long long>(e.compressedSize + e.nameLength + e.extraLength + e.commentLength);
  }
  return 800 + estimateSum_;
}

bool CJarBuilder::MakePhoneChapterText(const std::string& path, std::string& phone) const {
  std::string raw;
  if (!plat::fs::ReadFile(path, raw, kMaxChapterBytes)) return false;  // regular files only
  phone = EncodeTextModePhoneText(raw, TextMode);
  return phone.size() <= static_cast<std::size_t>(INT32_MAX);
}

int CJarBuilder::MakePhoneChapterFile(const std::string& path, std::string& outPath) {
  std::string raw;
  if (!plat::fs::ReadFile(path, raw, kMaxChapterBytes)) return 0;
  std::string out = WorkFile(path, ".tmp");
  if (out.empty()) return 0;
  CUnicodeFile file;
  file.HeaderMode = TextMode;
  if (!file.Open(out)) return 0;
  outPath = out;
  std::string text = TextModeRead(raw);
  raw = std::string();
  bool ok = text.empty() || file.WriteLine(text, 1);
  if (!file.Close() || !ok) return 0;
  std::optional<std::uint64_t> size = plat::fs::FileSize(out);
  if (!size || *size > static_cast<std::uint64_t>(INT32_MAX)) return 0;
  return static_cast<int>(*size);
}

std::string CJarBuilder::BuildAboutText(const CBookSettings& settings) {
  return EncodePhoneText(JarAboutTextGbk(settings));
}
std::string CJarBuilder::WriteJadFile() { return {}; }
std::string CJarBuilder::BuildIndexText() { return {}; }
std::string CJarBuilder::BuildManifestText() { return {}; }

// ---------------------------------------------------------------------------------------
// The reader modules

CJarReaderModule::CJarReaderModule(int phoneType) {
  Module = JarModuleForPhoneType(phoneType);
  IndexName = Module->IndexName;
  TextMode = Module->TextMode;
  ResourceId = Module->ResourceId;
}

std::string CJarReaderModule::BuildManifestText() { return BuildJarManifest(*Module, BookName); }

std::string CJarReaderModule::BuildIndexText() {
  if (Module->IndexForm == JarIndexForm::Text) return BuildJarIndexText(Entries);
  return BuildJarIndexBlob(*Module, BookName, Entries);
}

std::string CJarReaderModule::WriteJadFile() {
  std::optional<std::uint64_t> size = plat::fs::FileSize(JarPath);
  if (!size || !plat::fs::IsFile(JarPath)) return {};
  CPathSplit split(JarPath);
  std::string text = BuildJadText(*Module, BookName, split.GetFileName(), static_cast<long long>(*size));
  if (!plat::fs::WriteFileAtomic(split.GetPathNoExt() + ".jad", text)) return {};
  return text;
}

std::unique_ptr<CJarBuilder> MakeJarModule(int phoneType) {
  const JarModuleInfo* m = JarModuleForPhoneType(phoneType);
  if (!m) return nullptr;
  switch (m->PhoneType) {
    case 1: return std::make_unique<CJarEBookModule>();
    case 2: return std::make_unique<CJarJavaBookModule>();
    case 3: return std::make_unique<CJarTarnbookModule>();
    default: return std::make_unique<CJarVornModule>();
  }
}

int BuildJarJob(const BuildParams& params, BuildReporter& rep) {
  std::unique_ptr<CJarBuilder> module = MakeJarModule(params.Settings.PhoneType);
  if (!module) return 0;
  module->Threads = params.Threads;
  CBookSettings settings = params.Settings;
  return module->BuildJarBook(settings, rep, params.Defaults);
}

// ---------------------------------------------------------------------------------------
// The build

struct CJarBuilder::ChapterRun {
  std::size_t index = 0;
  int count = 0;
  const ChapterItem* item = nullptr;
  std::string fullPath;  // the chapter's file
  std::string source;    // the file the phone text was made of (chapter file or ".tmp1")
  std::string tmp1;      // the formatted chapter, when it was formatted and may be cut
  std::string phone;     // its phone text
  plat::zip::PackedData packed;  // the phone text compressed for the jar
  int size = 0;          // S
};

// One chapter as the build's thread hands it to a pool thread: copies of all it needs.
// What became of a chapter before it is placed; the warnings are sent in chapter order by
// the build's thread.
struct CJarBuilder::PreparedChapter {
  bool loadFailed = false;      // cannot be read: left out
  bool formatFailed = false;    // a rule could not be applied
  int workFileError = 0;        // the formatted text could not be kept for a cut (errno): the build ends
  std::string source, tmp1, phone;
  plat::zip::PackedData packed;
};

CJarBuilder::PreparedChapter CJarBuilder::PrepareChapter(const ChapterWork& work, std::size_t index) const {
  PreparedChapter p;
  if (work.skip) return p;
  p.source = work.readPath;
  if (work.format) {
    CFixTextFile file;
    if (!file.Load(work.readPath)) {
      p.loadFailed = true;
      return p;
    }
    if (!work.rules->empty()) file.Run(*work.rules);
    p.formatFailed = !file.FailedRules().empty();
    file.Text += JarCreditsBlock();
    // A chapter is cut from its formatted text kept in a work file; without a jar size limit
    // nothing is ever cut, so nothing is kept.
    if (limit_ > 0) {
      p.tmp1 = work_ && work_->Ok() ? work_->Join(std::to_string(index) + ".tmp1") : std::string();
      p.workFileError = p.tmp1.empty() ? ENOENT : WriteWorkFile(p.tmp1, file.Text);
      if (p.workFileError != 0) {
        if (!p.tmp1.empty()) plat::fs::RemoveFile(p.tmp1);
        return p;
      }
      p.source = p.tmp1;
    }
    p.phone = EncodeTextModePhoneText(file.Text, TextMode);
  } else if (!MakePhoneChapterText(p.source, p.phone)) {
    p.phone.clear();
  }
  if (!p.phone.empty() && p.phone.size() <= static_cast<std::size_t>(INT32_MAX)) p.packed = plat::zip::Pack(p.phone);
  return p;
}

CJarBuilder::Taken CJarBuilder::TakePrepared(PreparedChapter& p, ChapterRun& run, BuildReporter& rep) {
  if (p.loadFailed) {
    rep.Send(BUILD_WARNING, run.fullPath, BUILD_WARN_CHAPTER_IO, run.count);
    return Taken::LeftOut;
  }
  if (p.formatFailed) rep.Send(BUILD_WARNING, run.fullPath, BUILD_WARN_FORMAT_FAILED, run.count);
  // The builder's own file could not be written (a full disk, a file-size limit): the book
  // cannot be whole, and the earlier one stays.
  if (p.workFileError != 0) {
    rep.Fail(outputFolder_, BUILD_ERR_JAR_CREATE, run.count, plat::fs::WriteFailureReason(p.workFileError));
    return Taken::Failed;
  }
  run.source = std::move(p.source);
  run.tmp1 = std::move(p.tmp1);
  run.phone = std::move(p.phone);
  run.packed = std::move(p.packed);
  run.size = run.phone.size() <= static_cast<std::size_t>(INT32_MAX) ? static_cast<int>(run.phone.size()) : 0;
  if (run.size == 0) {
    if (!run.tmp1.empty()) plat::fs::RemoveFile(run.tmp1);
    rep.Send(BUILD_WARNING, run.fullPath, BUILD_WARN_NO_PHONE_TEXT, run.count);
    return Taken::LeftOut;
  }
  return Taken::Taken;
}

std::string CJarBuilder::ShownPath(const std::string& staged) const {
  return outputFolder_ + "\\" + CPathSplit(staged).GetFileName();
}

bool CJarBuilder::OpenNumberedJar(const CBookSettings& settings, BuildReporter& rep, int count) {
  if (jarCount_ > 0 && JarOpen) {
    std::string closing = ShownPath(JarPath);
    if (!CloseJar()) {
      rep.Fail(closing, BUILD_ERR_JAR_CREATE, count, error_);
      return false;
    }
  }
  ++jarCount_;
  const std::string file = Numbered(jarFileName_, jarCount_) + ".jar";
  rep.WorkingOn(outputFolder_ + "\\" + file);
  if (!OpenJar(settings, stageFolder_ + "/" + file, Numbered(jarTitle_, jarCount_))) {
    rep.Fail(outputFolder_ + "\\" + file, BUILD_ERR_JAR_CREATE, count, error_);
    return false;
  }
  baseEstimate_ = EstimateJarSize();
  newJar_ = false;
  rep.Send(BUILD_JAR_OPENED, ShownPath(JarPath), jarCount_, count);
  return true;
}

CJarBuilder::Placed CJarBuilder::PlaceChapter(ChapterRun& run) {
  // A chapter without a title is listed under the title of its file's name.
  const std::string title = run.item->Title.empty() ? CPathSplit(run.fullPath).GetTitle() : run.item->Title;
  auto add = [&]() {
    bool ok = AddEntry({}, nullptr, title, run.size, &run.packed);
    run.phone = std::string();
    run.packed = plat::zip::PackedData();
    return ok ? Placed::Added : Placed::Failed;
  };
  if (limit_ == 0) {
    Placed placed = add();
    if (EstimateJarSize() > kUnlimitedJarBytes) newJar_ = true;
    return placed;
  }

  long long e = 2LL * run.size / 3;
  if (e + baseEstimate_ > limit_) return Placed::Cut;
  if (EstimateJarSize() + e < limit_) return add();

  // Near the limit: the exact size of the entry, a whole archive compressed in memory.
  std::string name = std::to_string(Entries.size()) + ".txt";
  plat::zip::ZipWriter probe;
  if (!probe.CreateInMemory() || !probe.AddPacked(name, run.packed) || !probe.Close()) return Placed::Cut;
  long long d = static_cast<long long>(probe.Memory().size());
  if (d + baseEstimate_ > limit_) return Placed::Cut;
  if (EstimateJarSize() + d <= limit_) return add();
  newJar_ = true;
  return Placed::NextJar;
}

// Cuts the chapter into parts by lines. False only when a jar could not be created or
// written (the error is sent); a chapter file that cannot be read sends its warning and gives
// true with run.size set to 0.
bool CJarBuilder::CutChapter(ChapterRun& run, BuildReporter& rep) {
  run.phone = std::string();
  run.packed = plat::zip::PackedData();
  std::string raw;
  if (!plat::fs::ReadFile(run.source, raw, kMaxChapterBytes)) {
    rep.Send(BUILD_WARNING, run.fullPath, BUILD_WARN_CHAPTER_IO, run.count);
    run.size = 0;
    return true;
  }
  const std::string text = TextModeRead(raw);
  raw.clear();
  raw.shrink_to_fit();

  baseEstimate_ = EstimateJarSize();
  int partNo = 0;
  bool partOpen = false;
  std::string part;
  long long written = 0;  // bytes of the part as a text-mode write puts them (LF as CR LF)

  // False when the part could not be written into the jar (the error is sent).
  auto closePart = [&]() {
    partOpen = false;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "(%d)", partNo);
    std::string partTitle = run.item->Title + suffix;
    std::string phone = PhoneTextOf(part, TextMode);
    part.clear();
    if (!AddChapterData(phone, partTitle, static_cast<int>(phone.size()))) {
      rep.Fail(ShownPath(JarPath), BUILD_ERR_JAR_CREATE, run.count, error_);
      return false;
    }
    rep.Record().Text2 = partTitle;
    rep.Send(BUILD_PART_ADDED, run.item->FileName, partNo, run.count);
    return true;
  };

  constexpr std::size_t kLineBytes = 1023;  // one text-mode line read
  std::size_t at = 0;
  while (rep.Running()) {
    if (at >= text.size()) {
      if (partOpen) {
        if (!closePart()) return false;
        newJar_ = false;
      }
      break;
    }
    // The next line, up to its LF, at most kLineBytes bytes cut at a character boundary.
    std::size_t lf = text.find('\n', at);
    std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    if (end - at > kLineBytes) {
      end = at + plat::text::CutAtChar(std::string_view(text).substr(at, end - at), kLineBytes).size();
    }
    std::string_view line = std::string_view(text).substr(at, end - at);
    at = end;

    if (newJar_) {
      if (!OpenNumberedJar(*settings_, rep, run.count)) return false;
      baseEstimate_ = EstimateJarSize();
    }
    if (!partOpen) {
      ++partNo;
      partOpen = true;
      written = 0;
    }
    part.append(line);
    written += static_cast<long long>(line.size()) + (line.back() == '\n' ? 1 : 0);
    long long p = 2 * written / 3;
    if (p + baseEstimate_ > limit_) {
      if (!closePart()) return false;
      newJar_ = true;
    }
  }
  return true;
}

int CJarBuilder::BuildJarBook(CBookSettings& settings, BuildReporter& rep, const ProjectDefaults& defaults) {
  settings_ = &settings;
  limit_ = settings.JarLength;
  std::string project = settings.ProjectPath;
  std::string base = PrepareBuildBase(settings);

  // The project's folder, held from the read to the build's end: the jar folder under it and
  // the chapters in it are reached through it.
  HeldProject held;
  ChapterList chapters;
  if (plat::Status loaded = LoadBuildProject(settings, chapters, defaults, held); !loaded)
    return rep.Fail(project, BUILD_ERR_PROJECT_MISSING, 0, loaded.Error());
  const int count = static_cast<int>(chapters.size());
  std::string bookFile = MakeSafeFileName(settings.BookFileName);
  jarTitle_ = (settings.Bjarname == 0 && !settings.JarBookTitle.empty()) ? settings.JarBookTitle : settings.BookTitle;
  jarFileName_ = (settings.BookBjarFile == 0 && !settings.JarFileName.empty()) ? MakeSafeFileName(settings.JarFileName)
                                                                               : bookFile;
  outputFolder_ = ChooseBuildFolder(base + "jar", bookFile, settings.SaveFlag, rep, &held);

  rep.Send(BUILD_START, outputFolder_, count, 0);
  OutputFolders out;
  if (plat::Status made = MakeOutputFolder(base, outputFolder_, false, &out, &held); !made)
    return rep.Fail(outputFolder_, BUILD_ERR_JAR_CREATE, count, made.Error());
  // The book is built in a private folder beside the output folder and takes its place
  // when whole, so that a build that is killed leaves the previous book as it was. The
  // build's work folder (the template, formatted chapters) lies inside it, so that a killed
  // build leaves nothing but that folder, which the next build removes. The private folder
  // is made in the jar folder as its check held it, and reached through its descriptor.
  BookStaging staging(out.parent, out.leaf, outputFolder_, Threads);
  if (!staging.Ok()) return rep.Fail(outputFolder_, BUILD_ERR_JAR_CREATE, count, staging.Error());
  stageFolder_ = staging.Path();
  work_ = std::make_unique<plat::fs::TempDir>(".work", stageFolder_);
  struct WorkCleanup {
    CJarBuilder* self;
    ~WorkCleanup() {
      self->work_.reset();
      self->settings_ = nullptr;
    }
  } cleanup{this};

  if (!ExtractTemplate()) {
    return rep.Fail(std::to_string(ResourceId), BUILD_ERR_TEMPLATE, count);
  }
  newJar_ = true;
  jarCount_ = 0;
  baseEstimate_ = 0;

  // Every chapter is read, formatted, turned into phone text and compressed on the pool;
  // this thread places them in chapter order, as one thread alone would.
  const std::vector<FixRule> textRules = settings.GetFixRules(false), htmlRules = settings.GetFixRules(true);
  const std::vector<ChapterWork> works = ChapterWorks(settings, chapters, textRules, htmlRules, &held);
  plat::thread::OrderedPool<PreparedChapter> pool(
      works.size(), Threads, [&](std::size_t k) { return PrepareChapter(works[k], k); }, rep.StopToken());

  std::size_t i = 0;
  for (; i < chapters.size() && rep.Running(); ++i) {
    std::optional<PreparedChapter> ready = pool.Next();
    if (!ready) break;
    const ChapterItem& c = chapters[i];
    if (works[i].skip) continue;
    ChapterRun run;
    run.index = i;
    run.count = count;
    run.item = &c;
    bool prepared = false;
    for (;;) {
      if (newJar_ && !OpenNumberedJar(settings, rep, count)) return BUILD_ERR_JAR_CREATE;
      run.fullPath = works[i].fullPath;
      rep.Send(BUILD_CHAPTER_STARTED, c.FileName, static_cast<int>(i), count);
      if (!prepared) {
        prepared = true;
        const Taken taken = TakePrepared(*ready, run, rep);
        if (taken == Taken::Failed) return BUILD_ERR_JAR_CREATE;
        if (taken == Taken::LeftOut) break;
      }

      Placed placed = PlaceChapter(run);
      if (placed == Placed::NextJar) continue;
      // A chapter that cannot be written into the jar (a full disk, a file-size limit) ends
      // the build: the book cannot be whole, and the earlier one stays.
      if (placed == Placed::Failed) return rep.Fail(ShownPath(JarPath), BUILD_ERR_JAR_CREATE, count, error_);
      bool added = placed == Placed::Added;
      if (placed == Placed::Cut) {
        if (!CutChapter(run, rep)) return BUILD_ERR_JAR_CREATE;
        added = run.size != 0;
      }
      if (!run.tmp1.empty()) plat::fs::RemoveFile(run.tmp1);
      if (added) {
        rep.Record().Text2 = ShownPath(JarPath);
        rep.Send(BUILD_FILE_ADDED, c.FileName, static_cast<int>(i) + 1, count);
      }
      break;
    }
  }
  pool.Stop();  // the threads are done with the work folder before it goes

  // The last jar gets its index, directory and JAD before the final record goes out. A jar
  // that could not be finished (a full disk, say) keeps the earlier book in place.
  const std::string lastJar = ShownPath(JarPath);
  if (!CloseJar()) return rep.Fail(lastJar, BUILD_ERR_JAR_CREATE, count, error_);
  work_.reset();
  if (!staging.Commit()) return rep.Fail(outputFolder_, BUILD_ERR_JAR_CREATE, count, staging.Error());
  // The last record names the book by its path, which must still lead where it was put.
  if (const plat::Status there = StillReached(outputFolder_, out.parent.Enter(out.leaf, false)); !there)
    return rep.Fail(outputFolder_, BUILD_ERR_JAR_CREATE, count, there.Error());
  rep.Record().Text2.clear();
  rep.Send(rep.Running() ? BUILD_FINISHED : BUILD_STOPPED, outputFolder_, jarCount_, static_cast<int>(i));
  return 0;
}

}  // namespace book
