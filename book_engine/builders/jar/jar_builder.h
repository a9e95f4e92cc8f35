// The JAR phone book builder: CJarBuilder writes jars (template files of a reader program,
// manifest, about entry, chapter texts, index entry) with a JAD descriptor beside each, and
// BuildJarBook turns a saved project into numbered jars under a size limit, cutting chapters
// that do not fit even an empty jar into parts by lines. The four reader modules differ only
// in their template archive, index entry, text mode and the texts of manifest, index and JAD.
//
// Progress goes to an IBuildProgressSink as BuildProgress records (build_job.h), whose error
// codes include BUILD_ERR_TEMPLATE (18): the module's template archive is missing or unreadable.
// The final record goes out only after the last jar has its index, directory and JAD.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book_engine/builders/build_job.h"
#include "book_engine/builders/jar/jar_formats.h"
#include "book_engine/records/book_settings.h"
#include "platform/fs/fs.h"
#include "platform/zip/zip.h"

namespace book {

struct ChapterWork;  // build_output.h

// Where the template archives come from: the bytes of resource number id (empty when there
// is none). The programs hand in their resource table once at start-up.
using JarTemplateSource = std::function<std::string_view(int id)>;
void SetJarTemplateSource(JarTemplateSource source);
const JarTemplateSource& GetJarTemplateSource();

class CJarBuilder {
 public:
  // Without limit a jar is closed once its estimate passes this size.
  static constexpr long long kUnlimitedJarBytes = 4128768;
  // Bounds of what is read: a chapter file, a template archive entry, all template entries.
  static constexpr std::uint64_t kMaxChapterBytes = 256u << 20;
  static constexpr std::uint64_t kMaxTemplateBytes = 64u << 20;

  CJarBuilder();
  virtual ~CJarBuilder();
  CJarBuilder(const CJarBuilder&) = delete;
  CJarBuilder& operator=(const CJarBuilder&) = delete;

  // The whole build (see the file comment), reporting through rep. Results: 0 done or
  // stopped, 16 project file missing, 17 a jar or a work file (the formatted text of a
  // chapter that may be cut) cannot be created or written (the error record says why, and
  // the earlier book stays), 18 the template archive is
  // missing or unreadable. What throws inside leaves it (the job runner catches it).
  int BuildJarBook(CBookSettings& settings, BuildReporter& rep, const ProjectDefaults& defaults = {});

  // Closes an open jar, creates the jar at path (its extension replaced by ".jar"; "小说"
  // when empty) and fills it with the template files, the manifest and the about entry.
  // False (no jar open) when the folder, the archive or any of those entries fails; Error()
  // says why.
  bool OpenJar(const CBookSettings& settings, const std::string& path, const std::string& name);
  // Adds the index entry, closes the archive and writes the JAD file. Nothing when no jar is
  // open. False when the jar could not be written (then no jar and no JAD exist); Error()
  // says why.
  bool CloseJar();
  // Adds a text entry "%d.txt" (numbered by the entries so far) from a file or from memory
  // and records its JarEntry, only when the entry was added (else Error() says why). An
  // empty title takes the title of the file's name.
  bool AddChapterFile(const std::string& path, const std::string& title, int size);
  bool AddChapterData(std::string_view data, const std::string& title, int size);
  // 800 plus, over the entries of the open archive, compressed size and the lengths of
  // name, extra field and comment.
  long long EstimateJarSize() const;
  // Reads the module's template archive (TemplateSource, ResourceId) and keeps its entries
  // for the jars. False when it is missing or unreadable; TemplateNames are then unchanged.
  bool ExtractTemplate();
  // Converts a GBK text file (lines read in text mode: CR LF becomes LF) into a phone text
  // file of the module's TextMode in the work folder; outPath receives its path. Returns its
  // byte size; 0 when the file cannot be read or holds no line (then no bytes are written).
  int MakePhoneChapterFile(const std::string& path, std::string& outPath);
  // The same phone text into memory (the build keeps it there); false when the file cannot
  // be read. A file without any line gives no bytes.
  bool MakePhoneChapterText(const std::string& path, std::string& phone) const;
  // The phone text of an in-memory GBK text in the module's TextMode.
  std::string EncodePhoneText(std::string_view text) const;

  virtual bool AddManifestAndAbout(const CBookSettings& settings);
  virtual std::string BuildAboutText(const CBookSettings& settings);
  // Writes the JAD beside the just closed jar; its text, or empty when it was not written.
  virtual std::string WriteJadFile();
  virtual std::string BuildIndexText();
  virtual std::string BuildManifestText();

  // Why the last OpenJar, CloseJar or added entry failed (GBK): the reason of the jar's first
  // write that failed ("磁盘空间不足。", "文件太大。" ...).
  const std::string& Error() const { return error_; }

  // The private work folder of this builder (made per build, removed with the builder).
  const std::string& WorkFolder() const { return work_->Path(); }

  std::string BookName;
  std::string JarPath;
  std::vector<std::string> TemplateNames;
  std::vector<JarEntry> Entries;
  bool JarOpen = false;
  std::string IndexName = "index.txt";
  int TextMode = 1;
  int ResourceId = 29001;
  JarTemplateSource TemplateSource;
  // The threads the chapters are read, formatted, converted and compressed on: 0 as many as
  // the machine's cores this process may use, 1 the build's own thread only. The jars are
  // written in chapter order whatever the number, and are the same bytes.
  unsigned Threads = 0;

 protected:
  const JarModuleInfo* Module = nullptr;  // set by the modules

 private:
  struct ChapterRun;
  struct PreparedChapter;
  enum class Placed { Added, Cut, NextJar, Failed };
  // What a pool thread makes of one chapter (reads only what the work item hands it).
  PreparedChapter PrepareChapter(const ChapterWork& work, std::size_t index) const;
  // Takes a prepared chapter into the run, with its warnings in order: left out (unreadable,
  // or no phone text), or failed (its work file for a cut could not be written; the error
  // record is sent).
  enum class Taken { Taken, LeftOut, Failed };
  Taken TakePrepared(PreparedChapter& prepared, ChapterRun& run, BuildReporter& rep);
  bool OpenNumberedJar(const CBookSettings& settings, BuildReporter& rep, int count);
  Placed PlaceChapter(ChapterRun& run);
  bool CutChapter(ChapterRun& run, BuildReporter& rep);
  bool AddEntry(std::string_view data, const std::string* filePath, const std::string& title, int size,
                const plat::zip::PackedData* packed = nullptr);
  std::string WorkFile(const std::string& sourcePath, const char* ext) const;
  // Where a file of the book being built will stand once the book is in place.
  std::string ShownPath(const std::string& staged) const;

  std::unique_ptr<plat::fs::TempDir> work_;
  plat::zip::ZipWriter archive_;
  std::vector<std::string> templateData_;  // bytes of the template entries, as TemplateNames
  mutable std::size_t estimateCount_ = 0;  // entries summed into estimateSum_
  mutable long long estimateSum_ = 0;

  // State of one build.
  const CBookSettings* settings_ = nullptr;
  std::string outputFolder_, jarFileName_, jarTitle_;
  std::string stageFolder_;  // the private folder the book is built in
  std::string error_;        // Error()
  int jarCount_ = 0;
  bool newJar_ = true;
  long long limit_ = 0, baseEstimate_ = 0;
};

// What the four reader modules share: the manifest, index and JAD texts of their row of the
// module table (jar_formats.h).
class CJarReaderModule : public CJarBuilder {
 public:
  explicit CJarReaderModule(int phoneType);
  std::string WriteJadFile() override;
  std::string BuildIndexText() override;
  std::string BuildManifestText() override;
};

class CJarVornModule : public CJarReaderModule {
 public:
  CJarVornModule() : CJarReaderModule(0) {}
};
class CJarEBookModule : public CJarReaderModule {
 public:
  CJarEBookModule() : CJarReaderModule(1) {}
};
class CJarJavaBookModule : public CJarReaderModule {
 public:
  CJarJavaBookModule() : CJarReaderModule(2) {}
};
class CJarTarnbookModule : public CJarReaderModule {
 public:
  CJarTarnbookModule() : CJarReaderModule(3) {}
};

// The module that a PhoneType selects (0 and above 17 Vorn, 1 EBOOK, 2 JAVABOOK, 3
// Tarnbook); null for 4 to 17.
std::unique_ptr<CJarBuilder> MakeJarModule(int phoneType);

// The JAR job's function (run by RunBuildJob): the module of Settings.PhoneType builds the
// book on the block's Threads (for PhoneType 4 to 17 nothing is built, no record is sent and
// the result is 0).
int BuildJarJob(const BuildParams& params, BuildReporter& rep);

}  // namespace book
