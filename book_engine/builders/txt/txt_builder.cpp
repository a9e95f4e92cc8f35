/*
 * Builds the text book in one pass over the project's chapters. Pool threads read, format, convert
 * and compress each chapter into a packed block, while the calling thread takes the blocks in
 * chapter order, names them and writes them to the archive. Only that thread touches the archive,
 * the set of used names and the reporter's records. The contents text and the about page go in
 * first, and the archive is closed before the end record is sent.
 */
#include "book_engine/builders/txt/txt_builder.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "book_engine/builders/book_pages.h"
#include "book_engine/builders/build_output.h"
#include "book_engine/builders/build_run.h"
#include "book_engine/builders/jar/jar_formats.h"
#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/project_files/project_file.h"
#include "book_engine/text/folder_utils.h"
#include "book_engine/text/path_split.h"
#include "book_engine/text/text_utils.h"
#include "platform/fs/fs.h"
#include "platform/text/codepage.h"
#include "platform/text/gbk.h"
#include "platform/thread/ordered_pool.h"
#include "platform/zip/zip.h"

namespace book {

namespace {

using plat::text::G;

}  // namespace

std::string BuildTxtContents(const CBookSettings& s, const ChapterList& chapters) {
  std::string out = G("标题: ") + s.BookTitle + "\r\n" + G("来源: ") + s.BookWhereForm + "\r\n" + G("作者: ") +
                    s.BookAuthor + "\r\n" + G("原始下载: ") + s.LocationUrl + "\r\n" + G("发布者: ") + s.Producers +
                    "\r\n" + G("发布者Eamil: ") + s.ProducersEmail + "\r\n\r\n" + G("目录:") + "\r\n";
  char num[32];
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    // Counts from 1 over the whole chapter list, skipped chapters included, so the numbers agree
    // with those Run passes to TxtEntryStem.
    std::snprintf(num, sizeof num, "%03zu : ", k + 1);
    out += num + chapters[k].Title + "\r\n";
  }
  return out;
}

std::string TxtCreditsBlock() { return "\r\n" + JarCreditsBlock(); }

// For chapter 7, way 1 gives "007_" and the title, way 2 gives "第007篇" without the title, and
// other values give the title alone. Stems can repeat, so the caller makes the entry name unique.
std::string TxtEntryStem(int way, int n, const std::string& title) {
  char num[32];
  if (way == 1) {
    std::snprintf(num, sizeof num, "%03d_", n);
    return num + MakeSafeFileName(title);
  }
  if (way == 2) {
    std::snprintf(num, sizeof num, "%03d", n);
    return G("第") + num + G("篇");
  }
  return MakeSafeFileName(title);
}

// The phone text of any mode but 1: the byte-order mark and the text, no length line.
std::string TextToUnicodeBytes(std::string_view text) { return EncodeTextModePhoneText(text, 0); }

// An empty source still gets an empty target file written, although the result is 0 as on failure.
int CopyTextToUnicodeFile(const std::string& source, const std::string& target) {
  if (!CPathSplit(source).Exists()) return 0;
  std::string text;
  if (!plat::fs::ReadFile(source, text, CFixTextFile::kMaxFileBytes)) return 0;
  std::string bytes = TextToUnicodeBytes(text);
  if (!plat::fs::WriteFileAtomic(target, bytes)) return 0;
  return static_cast<int>(bytes.size());
}

namespace {

// What became of a chapter on its pool thread.
struct PreparedChapter {
  bool read = false;          // false: it could not be read
  bool formatFailed = false;  // a rule could not be applied
  plat::zip::PackedData packed;
};

// Runs on a pool thread and reports through its result alone. Each early return leaves read false,
// which AddChapter turns into a left-out chapter.
PreparedChapter PrepareChapter(const ChapterWork& w, int textFormat) {
  PreparedChapter p;
  if (w.skip) return p;
  std::string text;
  if (w.format) {
    CFixTextFile fix(w.readPath);
    if (!fix.Load()) return p;
    if (!w.rules->empty()) fix.Run(*w.rules);
    p.formatFailed = !fix.FailedRules().empty();
    text = std::move(fix.Text);
    // The credits are added after the rules have run, so no rule can reformat or remove them.
    text += TxtCreditsBlock();
  } else if (!plat::fs::ReadFile(w.readPath, text, CFixTextFile::kMaxFileBytes)) {  // regular files only
    return p;
  }
  // Comes last before packing, because the rules and the credits work on GBK text.
  if (textFormat == 1) text = TextToUnicodeBytes(text);
  p.read = true;
  p.packed = plat::zip::Pack(text);
  return p;
}

class TxtBuild : public BuildRun {
 public:
  using BuildRun::BuildRun;

  int Run() {
    if (const int failed = EnterBook("txt", true)) return failed;
    const ChapterList& chapters = chapters_;
    const int count = count_;
    archivePath_ = folder_ + "\\" + name_ + ".zip";
    rep_.WorkingOn(archivePath_);
    rep_.Send(BUILD_START, folder_, count + 1, rep_.Record().Value2);

    plat::zip::ZipWriter zip;
    const std::string contentsName = G("000_目录.txt"), aboutName = G("000_关于.html");
    if (!zip.Create(out_.folder, name_ + ".zip") || !zip.AddFromMemory(contentsName, BuildTxtContents(s_, chapters)) ||
        !zip.AddFromMemory(aboutName, BuildAboutPage(s_, style_)))
      return Fail(archivePath_, BUILD_ERR_JAR_CREATE, count, zip.Error());
    // Reserves the two fixed names, so a chapter whose title gives the same name gets another one.
    names_.Add(contentsName);
    names_.Add(aboutName);

    // The chapters are prepared on the pool and added here in order.
    const std::vector<FixRule> textRules = s_.GetFixRules(false), htmlRules = s_.GetFixRules(true);
    // The pool's function refers to these works, and the works to the rule lists, so all of them
    // are declared before the pool and outlive its threads.
    const std::vector<ChapterWork> works = ChapterWorks(s_, chapters, textRules, htmlRules, &project_);
    const int textFormat = s_.TextFormat;
    plat::thread::OrderedPool<PreparedChapter> pool(
        works.size(), threads_, [&](std::size_t k) { return PrepareChapter(works[k], textFormat); },
        rep_.StopToken());
    int i = 0;
    for (; i < count; ++i) {
      if (!rep_.Running()) break;
      // Taken before the skip test: the pool yields one result for each index, and passing over a
      // skipped chapter's result would pair later chapters with the wrong data.
      std::optional<PreparedChapter> ready = pool.Next();
      if (!ready) break;
      const ChapterItem& ch = chapters[i];
      if (works[i].skip) continue;
      const std::string& full = works[i].fullPath;
      rep_.Send(BUILD_CHAPTER_STARTED, ch.FileName, i, count);
      if (!AddChapter(zip, ch, *ready, full, i + 1)) {
        // An archive that can take no more entries ends the job; a chapter that could not be read
        // costs only a warning.
        if (!zipUsable_) return Fail(archivePath_, BUILD_ERR_JAR_CREATE, count, zip.Error());
        rep_.Send(BUILD_WARNING, full, BUILD_WARN_CHAPTER_IO, count);
        continue;
      }
      rep_.Record().Text2 = folder_;
      rep_.Send(BUILD_FILE_ADDED, ch.FileName, i + 1, count);
    }
    if (rep_.Running()) SendClosing(folder_);
    // Also reached after a stop, so the chapters added until then form a complete archive.
    if (!zip.Close()) return Fail(archivePath_, BUILD_ERR_JAR_CREATE, count, zip.Error());
    // The last record names the book by its path, which must still lead where it was written.
    if (const plat::Status there = StillReached(folder_, out_.folder); !there)
      return Fail(folder_, BUILD_ERR_JAR_CREATE, count, there.Error());
    // Here i is the number of chapters gone through: count after a full run, or the index at which
    // a stop ended the loop.
    SendEnd(folder_, archivePath_, 1, i);
    return 0;
  }

 private:

  // Adds one chapter; false when it could not be read or added (zipUsable_ tells whether
  // the archive can still take entries).
  bool AddChapter(plat::zip::ZipWriter& zip, const ChapterItem& ch, const PreparedChapter& p, const std::string& full,
                  int n) {
    if (p.formatFailed) rep_.Send(BUILD_WARNING, full, BUILD_WARN_FORMAT_FAILED, rep_.Record().Value2);
    if (!p.read) return false;
    // Entry names are given only to chapters that go in, so a left-out chapter takes none.
    const std::string entry = names_.Unique(TxtEntryStem(s_.TextNameWay, n, ch.Title), ".txt");
    // Stays true when a chapter is merely unreadable, since AddChapter then returns before this
    // line.
    zipUsable_ = zip.AddPacked(entry, p.packed);
    return zipUsable_;
  }

  std::string archivePath_;
  NameSet names_;
  bool zipUsable_ = true;
};

}  // namespace

int BuildTxtJob(const BuildParams& params, BuildReporter& rep) { return TxtBuild(params, rep).Run(); }

}  // namespace book
