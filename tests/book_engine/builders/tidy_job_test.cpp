#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <optional>

#include "book_engine/builders/tidy/tidy_job.h"
#include "book_engine/formatting/fix_text_file.h"
#include "book_engine/project_model/held_project.h"
#include "tests/book_engine/builders/build_test_util.h"

using namespace book;

using build_test::Chapter;
using build_test::RecordingSink;
using build_test::RunJob;
using qt_test::G;

namespace {

class TidyJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::fs::MakeDirs(Books() + "/Novel_files");
    settings.FixText = 0;
    settings.Htm2Txt = 1;
  }
  std::string Books() const { return home.Path() + "/Books"; }
  std::string Proj() const { return Books() + "/Novel.proj"; }
  std::string F() const { return Books() + "/Novel_files"; }

  CBookSettings Write(const ChapterList& chapters) { return build_test::WriteProject(Proj(), settings, chapters); }
  int Tidy(const CBookSettings& s) { return RunJob(BuildJobKind::Tidy, s, &sink, run); }
  ChapterList Reload() {
    CBookSettings s;
    s.ProjectPath = Proj();
    ChapterList out;
    EXPECT_EQ(s.LoadProject(out), 1);
    return out;
  }

  qt_test::TestHome home;
  CBookSettings settings;
  RecordingSink sink;
  std::stop_source run;
};

}  // namespace

TEST_F(TidyJobTest, HtmlChapterBecomesLockedTextWithBackups) {
  qt_test::WriteAll(F() + "/001.htm", "<html><body><p>Hello there</p></body></html>");
  CBookSettings s = Write({Chapter(G(u8"第一章"), "Novel_files\\001.htm", FILETYPE_HTML)});
  const std::string projectBefore = qt_test::ReadAll(Proj());
  EXPECT_EQ(Tidy(s), 0);

  std::string text = qt_test::ReadAll(F() + "/001.txt");
  EXPECT_NE(text.find("Hello there"), std::string::npos);
  EXPECT_EQ(text.find("<p>"), std::string::npos);
  EXPECT_FALSE(plat::fs::Exists(F() + "/001.htm"));
  EXPECT_EQ(qt_test::ReadAll(F() + "/bak/001.htm"), "<html><body><p>Hello there</p></body></html>");
  EXPECT_EQ(qt_test::ReadAll(F() + "/bak/Novel.proj"), projectBefore);
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].FileName, "Novel_files\\001.txt");
  EXPECT_EQ(after[0].LockFlags, 0x11);
  EXPECT_EQ(after[0].FileType, 0);
  EXPECT_EQ(after[0].Title, G(u8"第一章"));

  using P = std::tuple<int, std::string, std::string, int, int>;
  std::vector<P> got;
  for (const auto& r : sink.records) got.emplace_back(r.Code, r.Text1, r.Text2, r.Value1, r.Value2);
  const std::string folder = Books() + "/Novel_files";
  std::vector<P> want = {
      {BUILD_START, folder, "", 2, 0},
      {BUILD_CHAPTER_STARTED, "Novel_files/001.htm", "", 0, 1},
      {BUILD_FILE_ADDED, Books() + "/Novel_files/001.txt", Proj(), 1, 1},
      {BUILD_FILE_ADDED, "", Proj(), 2, 2},
      {BUILD_FINISHED, folder, "", 1, 1},
  };
  EXPECT_EQ(got, want);

  // A second run formats nothing again: the chapter is edit-locked now.
  sink.records.clear();
  CBookSettings again = settings;
  again.ProjectPath = Proj();
  EXPECT_EQ(Tidy(again), 0);
  EXPECT_EQ(sink.Codes(), (std::vector<int>{BUILD_START, BUILD_FILE_ADDED, BUILD_FILE_ADDED, BUILD_FINISHED}));
  EXPECT_EQ(qt_test::ReadAll(F() + "/001.txt"), text);
}

TEST_F(TidyJobTest, ChapterKindsAndTheirRecords) {
  settings.FixText = 1;  // no rules of its own: text chapters are saved unchanged
  const std::string outside = home.Path() + "/texts";
  plat::fs::MakeDirs(outside);
  qt_test::WriteAll(outside + "/ch1.txt", "outside text");
  qt_test::WriteAll(F() + "/002.htm", "<p>locked</p>");
  qt_test::WriteAll(F() + "/005.txt", "after the missing one");
  CBookSettings s = Write({
      Chapter("outside", outside + "/ch1.txt"),
      Chapter("locked", "Novel_files\\002.htm", FILETYPE_HTML, LOCK_EDIT),
      Chapter("heading", "", FILETYPE_HEADING2),
      Chapter("missing", "Novel_files\\004.txt"),
      Chapter("next", "Novel_files\\005.txt"),
  });
  EXPECT_EQ(Tidy(s), 0);

  struct Row { const char* title; std::vector<int> codes; std::string fileAfter; int lockAfter; } rows[] = {
      {"outside", {BUILD_CHAPTER_STARTED, BUILD_FILE_ADDED}, "Novel_files\\ch1.txt", 0x11},
      {"locked", {BUILD_FILE_ADDED}, "Novel_files\\002.htm", LOCK_EDIT},
      {"heading", {}, "", 0},
      {"missing", {BUILD_CHAPTER_STARTED, BUILD_WARNING}, "Novel_files\\004.txt", 0},
      {"next", {BUILD_CHAPTER_STARTED, BUILD_FILE_ADDED}, "Novel_files\\005.txt", 0x11},
  };
  // Records between BUILD_START and the closing record, grouped by chapter.
  std::vector<int> want = {BUILD_START};
  for (const auto& r : rows) want.insert(want.end(), r.codes.begin(), r.codes.end());
  want.push_back(BUILD_FILE_ADDED);
  want.push_back(BUILD_FINISHED);
  EXPECT_EQ(sink.Codes(), want);
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(after[k].Title, rows[k].title);
    EXPECT_EQ(after[k].FileName, rows[k].fileAfter) << rows[k].title;
    EXPECT_EQ(after[k].LockFlags, rows[k].lockAfter) << rows[k].title;
  }
  EXPECT_EQ(qt_test::ReadAll(F() + "/ch1.txt"), "outside text");
  EXPECT_TRUE(plat::fs::IsFile(outside + "/ch1.txt"));  // a source outside the folder stays
  EXPECT_EQ(qt_test::ReadAll(F() + "/005.txt"), "after the missing one");
  EXPECT_TRUE(plat::fs::IsFile(F() + "/bak/002.htm"));
  EXPECT_TRUE(plat::fs::IsFile(F() + "/bak/ch1.txt"));
}

TEST_F(TidyJobTest, SameTitlesKeepSeparateOutputsAndBackups) {
  plat::fs::MakeDirs(home.Path() + "/a");
  plat::fs::MakeDirs(home.Path() + "/b");
  qt_test::WriteAll(home.Path() + "/a/ch.txt", "first");
  qt_test::WriteAll(home.Path() + "/b/ch.txt", "second");
  // A chapter already named like the first one's output must not be overwritten either.
  qt_test::WriteAll(F() + "/ch(2).txt", "third");
  settings.FixText = 1;
  CBookSettings s = Write({Chapter("1", home.Path() + "/a/ch.txt"), Chapter("2", home.Path() + "/b/ch.txt"),
                           Chapter("3", "Novel_files\\ch(2).txt", 0, LOCK_EDIT)});
  EXPECT_EQ(Tidy(s), 0);
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].FileName, "Novel_files\\ch.txt");
  EXPECT_EQ(after[1].FileName, "Novel_files\\ch(3).txt");
  EXPECT_EQ(qt_test::ReadAll(F() + "/ch.txt"), "first");
  EXPECT_EQ(qt_test::ReadAll(F() + "/ch(3).txt"), "second");
  EXPECT_EQ(qt_test::ReadAll(F() + "/ch(2).txt"), "third");
  EXPECT_EQ(qt_test::ReadAll(F() + "/bak/ch.txt"), "first");
  EXPECT_EQ(qt_test::ReadAll(F() + "/bak/ch(2).txt"), "second");
}

TEST_F(TidyJobTest, AbortStillProcessesEveryChapter) {
  settings.FixText = 1;
  for (const char* n : {"1", "2", "3"}) qt_test::WriteAll(F() + "/" + n + ".htm", std::string("<p>") + n + "</p>");
  CBookSettings s = Write({Chapter("1", "Novel_files\\1.htm"), Chapter("2", "Novel_files\\2.htm"),
                           Chapter("3", "Novel_files\\3.htm")});
  sink.onRecord = [&](const BuildProgress& r) {
    if (r.Code == BUILD_START) run.request_stop();
  };
  EXPECT_EQ(Tidy(s), 0);
  for (const char* n : {"1", "2", "3"}) EXPECT_TRUE(plat::fs::IsFile(F() + "/" + n + ".txt")) << n;
  EXPECT_EQ(sink.records.back().Code, BUILD_STOPPED);
  EXPECT_EQ(sink.records.back().Value2, 3);
  EXPECT_EQ(sink.records[sink.records.size() - 2].Value1, 3);  // no closing record
  for (const auto& c : Reload()) EXPECT_EQ(c.LockFlags, 0x11);
}

// A chapter whose new file cannot be written keeps its file and record; the job goes on
// with the next chapter and ends with its usual records, but its result tells the caller
// that not every chapter was written. The chapter's warning says why its file could not be
// written; an unreadable chapter's warning says no reason.
TEST_F(TidyJobTest, FailedWriteLosesNoChapter) {
  qt_test::WriteAll(F() + "/001.htm", "<p>one</p>");
  qt_test::WriteAll(F() + "/002.htm", "<p>two</p>");
  // A folder where the first chapter's new file should go: the write fails. The third
  // chapter's file is missing.
  plat::fs::MakeDirs(F() + "/001.txt");
  CBookSettings s = Write({Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML),
                           Chapter("2", "Novel_files\\002.htm", FILETYPE_HTML),
                           Chapter("3", "Novel_files\\003.htm", FILETYPE_HTML)});
  EXPECT_EQ(Tidy(s), BUILD_ERR_JAR_CREATE);
  EXPECT_EQ(sink.Codes(), (std::vector<int>{BUILD_START, BUILD_CHAPTER_STARTED, BUILD_WARNING, BUILD_CHAPTER_STARTED,
                                            BUILD_FILE_ADDED, BUILD_CHAPTER_STARTED, BUILD_WARNING, BUILD_FILE_ADDED,
                                            BUILD_FINISHED}));
  EXPECT_EQ(qt_test::ReadAll(F() + "/001.htm"), "<p>one</p>");
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].FileName, "Novel_files\\001.htm");
  EXPECT_EQ(after[0].LockFlags, 0);
  EXPECT_EQ(after[1].FileName, "Novel_files\\002.txt");
  EXPECT_EQ(after[2].FileName, "Novel_files\\003.htm");
  std::vector<std::pair<std::string, std::string>> warnings;  // path, reason (UTF-8)
  for (const auto& r : sink.records)
    if (r.Code == BUILD_WARNING) warnings.emplace_back(qt_test::U(r.Text1), qt_test::U(r.Text2));
  EXPECT_EQ(warnings, (std::vector<std::pair<std::string, std::string>>{
                          {Books() + "/Novel_files/001.htm", "已经有一个同名的目录。"},
                          {Books() + "/Novel_files/003.htm", ""}}));
}

TEST_F(TidyJobTest, UnreadableProjectIsNotReplaced) {
  qt_test::WriteAll(Proj(), "Quillo damaged");
  CBookSettings s = settings;
  s.ProjectPath = Proj();
  EXPECT_EQ(RunJob(BuildJobKind::Tidy, s, nullptr, run), 0);
  EXPECT_EQ(qt_test::ReadAll(Proj()), "Quillo damaged");

  // A missing project: no chapters, a project written from the settings.
  s.ProjectPath = Books() + "/New.proj";
  EXPECT_EQ(Tidy(s), 0);
  EXPECT_EQ(sink.Codes(), (std::vector<int>{BUILD_START, BUILD_FILE_ADDED, BUILD_FINISHED}));
  EXPECT_EQ(sink.records[0].Value1, 1);
  EXPECT_TRUE(plat::fs::IsFile(Books() + "/New.proj"));
  EXPECT_TRUE(plat::fs::IsDir(Books() + "/New_files/bak"));
}

// A chapter larger than the book builders take (a sparse file, which takes no disk) is
// neither read nor copied, whether it was to be formatted or only backed up: it is warned
// about as they warn and left as it was, and the other chapters are tidied. A project file
// that large is neither read nor copied either.
TEST_F(TidyJobTest, FilesLargerThanTheBuildersTakeAreLeftAsTheyAre) {
  struct Big { const char* name; std::uint64_t size; int type, lock; } bigs[] = {
      {"001.htm", 3ull << 30, FILETYPE_HTML, 0},
      {"002.txt", CFixTextFile::kMaxFileBytes + 1, FILETYPE_TEXT, LOCK_EDIT},
  };
  ChapterList chapters;
  for (const Big& b : bigs) {
    qt_test::WriteAll(F() + "/" + b.name, "<p>big</p>");
    ASSERT_EQ(::truncate(plat::fs::OsPath(F() + "/" + b.name).c_str(), static_cast<off_t>(b.size)), 0);
    chapters.push_back(Chapter(b.name, std::string("Novel_files\\") + b.name, b.type, b.lock));
  }
  qt_test::WriteAll(F() + "/003.htm", "<p>three</p>");
  chapters.push_back(Chapter("003.htm", "Novel_files\\003.htm", FILETYPE_HTML));
  CBookSettings s = Write(chapters);
  EXPECT_EQ(Tidy(s), 0);

  EXPECT_EQ(sink.Codes(), (std::vector<int>{BUILD_START, BUILD_CHAPTER_STARTED, BUILD_WARNING, BUILD_WARNING,
                                            BUILD_CHAPTER_STARTED, BUILD_FILE_ADDED, BUILD_FILE_ADDED, BUILD_FINISHED}));
  std::vector<std::string> warned, want;
  for (const auto& r : sink.records)
    if (r.Code == BUILD_WARNING) warned.push_back(r.Text1);
  for (const Big& b : bigs) want.push_back(Books() + "/Novel_files/" + b.name);
  EXPECT_EQ(warned, want);
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 3u);
  for (std::size_t k = 0; k < 2; ++k) {
    const Big& b = bigs[k];
    EXPECT_EQ(after[k].FileName, chapters[k].FileName);
    EXPECT_EQ(after[k].LockFlags, b.lock);
    EXPECT_EQ(plat::fs::FileSize(F() + "/" + b.name), b.size);
    EXPECT_FALSE(plat::fs::Exists(F() + "/bak/" + b.name)) << b.name;
  }
  EXPECT_FALSE(plat::fs::Exists(F() + "/001.txt"));
  EXPECT_EQ(after[2].FileName, "Novel_files\\003.txt");
  EXPECT_EQ(qt_test::ReadAll(F() + "/bak/003.htm"), "<p>three</p>");

  // The project file itself that large: not read, not copied over its backup, left as it is.
  const auto backup = plat::fs::FileSize(F() + "/bak/Novel.proj");
  ASSERT_TRUE(backup);
  ASSERT_EQ(::truncate(plat::fs::OsPath(Proj()).c_str(), off_t{3} << 30), 0);
  sink.records.clear();
  EXPECT_EQ(Tidy(s), 0);
  EXPECT_EQ(sink.Codes(), (std::vector<int>{BUILD_START, BUILD_WARNING, BUILD_FILE_ADDED, BUILD_FINISHED}));
  EXPECT_EQ(plat::fs::FileSize(Proj()), 3ull << 30);
  EXPECT_EQ(plat::fs::FileSize(F() + "/bak/Novel.proj"), backup);
}

TEST_F(TidyJobTest, FileStillNamedByAnotherChapterIsKept) {
  qt_test::WriteAll(F() + "/001.htm", "<p>shared</p>");
  CBookSettings s = Write({Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML),
                           Chapter("2", "Novel_files\\001.htm", FILETYPE_HTML, LOCK_EDIT)});
  EXPECT_EQ(Tidy(s), 0);
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].FileName, "Novel_files\\001.txt");
  EXPECT_EQ(after[1].FileName, "Novel_files\\001.htm");
  EXPECT_EQ(qt_test::ReadAll(F() + "/001.htm"), "<p>shared</p>");
}

// One project, one rewriter: a second tidy run started while the first holds the project
// ends at once with its reason and changes nothing; the first finishes, the project names
// only files that are there, and the lock goes with the run that held it.
TEST_F(TidyJobTest, ASecondRunWhileTheFirstHoldsTheProjectEndsWithItsReason) {
  qt_test::WriteAll(F() + "/001.htm", "<p>one</p>");
  qt_test::WriteAll(F() + "/002.htm", "<p>two</p>");
  CBookSettings s = Write({Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML),
                           Chapter("2", "Novel_files\\002.htm", FILETYPE_HTML)});
  RecordingSink second;
  int secondResult = -1;
  std::string projectThen;
  sink.onRecord = [&](const BuildProgress& r) {
    if (r.Code != BUILD_START) return;
    projectThen = qt_test::ReadAll(Proj());
    secondResult = RunJob(BuildJobKind::Tidy, s, &second);
    EXPECT_EQ(qt_test::ReadAll(Proj()), projectThen) << "the second run wrote the project";
    EXPECT_EQ(qt_test::ReadAll(F() + "/001.htm"), "<p>one</p>") << "the second run removed a chapter";
  };
  EXPECT_EQ(Tidy(s), 0);
  EXPECT_EQ(secondResult, BUILD_ERR_JAR_CREATE);
  ASSERT_EQ(second.Codes(), std::vector<int>{BUILD_ERROR});
  EXPECT_EQ(second.records[0].Text1, Proj());
  EXPECT_EQ(qt_test::U(second.records[0].Text2), "另一个任务正在改写这个工程，请等它结束后再试。");
  ChapterList after = Reload();
  ASSERT_EQ(after.size(), 2u);
  for (const ChapterItem& c : after)
    EXPECT_TRUE(plat::fs::IsFile(Books() + "/" + plat::fs::ToSlashes(c.FileName))) << c.FileName << " is gone";
  EXPECT_EQ(plat::fs::ListDir(Books())->size(), 2u) << "only the project and its chapter folder: no lock file stays";

  // The run that held the project has ended: the next one runs.
  sink.onRecord = nullptr;
  EXPECT_EQ(Tidy(s), 0);
}

// Something other than a file at the lock's name (a pipe that another user of a shared folder
// made there) is not waited on: the run ends at once with why and changes nothing.
TEST_F(TidyJobTest, APipeAtTheLocksNameEndsTheRunWithItsReason) {
  qt_test::WriteAll(F() + "/001.htm", "<p>one</p>");
  CBookSettings s = Write({Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML)});
  const std::string project = qt_test::ReadAll(Proj());
  ASSERT_EQ(::mkfifo(plat::fs::OsPath(Books() + "/.Novel.proj.lock").c_str(), 0600), 0);
  EXPECT_EQ(Tidy(s), BUILD_ERR_JAR_CREATE);
  ASSERT_EQ(sink.Codes(), std::vector<int>{BUILD_ERROR});
  EXPECT_EQ(qt_test::U(sink.records[0].Text2), "无法锁定工程: 这不是普通文件，而是管道、设备或套接字。");
  EXPECT_EQ(qt_test::ReadAll(Proj()), project);
  EXPECT_EQ(qt_test::ReadAll(F() + "/001.htm"), "<p>one</p>");
}

// A project that another program saved (or removed) while the job ran is not replaced: the
// job ends with error 17 and why, the other save stays byte for byte, the new chapter files
// stay beside it and no chapter file is removed.
TEST_F(TidyJobTest, AProjectChangedDuringTheRunIsNotReplaced) {
  const struct {
    const char* name;
    bool removed;  // else saved anew with a third chapter
  } cases[] = {{"saved anew", false}, {"removed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plat::fs::RemoveTree(F());
    plat::fs::MakeDirs(F());
    qt_test::WriteAll(F() + "/001.htm", "<p>one</p>");
    qt_test::WriteAll(F() + "/002.htm", "<p>two</p>");
    const ChapterList chapters = {Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML),
                                  Chapter("2", "Novel_files\\002.htm", FILETYPE_HTML)};
    CBookSettings s = Write(chapters);
    sink.records.clear();
    std::optional<std::string> saved;
    // After the last chapter, just before the rewrite, the other program saves.
    sink.onRecord = [&](const BuildProgress& r) {
      if (r.Code != BUILD_FILE_ADDED || r.Value1 != 2 || saved) return;
      if (c.removed) {
        ASSERT_TRUE(plat::fs::RemoveFile(Proj()));
        saved = "";
      } else {
        ChapterList more = chapters;
        more.push_back(Chapter("3", "Novel_files\\003.htm", FILETYPE_HTML));
        Write(more);
        saved = qt_test::ReadAll(Proj());
      }
    };
    EXPECT_EQ(Tidy(s), BUILD_ERR_JAR_CREATE);
    ASSERT_TRUE(saved);
    const BuildProgress& last = sink.records.back();
    EXPECT_EQ(last.Code, BUILD_ERROR);
    EXPECT_EQ(last.Value1, BUILD_ERR_JAR_CREATE);
    EXPECT_EQ(last.Text1, Proj());
    EXPECT_EQ(qt_test::U(last.Text2), "工程文件在整理期间已被修改，整理结果没有写入工程(新的章节文件留在章节文件夹中)。");
    if (c.removed) EXPECT_FALSE(plat::fs::Exists(Proj()));
    else EXPECT_EQ(qt_test::ReadAll(Proj()), *saved);
    for (const char* kept : {"001.htm", "002.htm", "001.txt", "002.txt"})
      EXPECT_TRUE(plat::fs::IsFile(F() + "/" + kept)) << kept;
    EXPECT_EQ(qt_test::ReadAll(F() + "/001.htm"), "<p>one</p>");
  }
}

// The chapter files that the job replaced go only when the project as it is on disk after
// the rewrite names them no more: one that another program's save (right after the
// rewrite) names again stays.
TEST_F(TidyJobTest, AFileTheProjectOnDiskStillNamesIsNotRemoved) {
  qt_test::WriteAll(F() + "/001.htm", "<p>one</p>");
  qt_test::WriteAll(F() + "/002.htm", "<p>two</p>");
  CBookSettings s = Write({Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML),
                           Chapter("2", "Novel_files\\002.htm", FILETYPE_HTML)});
  SetProjectStepHook([&](ProjectStep step, const std::string&) {
    if (step == ProjectStep::Written)
      Write({Chapter("1", "Novel_files\\001.htm", FILETYPE_HTML), Chapter("2", "Novel_files\\002.txt")});
  });
  struct Unhook {
    ~Unhook() { SetProjectStepHook(nullptr); }
  } unhook;
  EXPECT_EQ(Tidy(s), 0);
  EXPECT_EQ(qt_test::ReadAll(F() + "/001.htm"), "<p>one</p>") << "named by the project on disk: kept";
  EXPECT_FALSE(plat::fs::Exists(F() + "/002.htm")) << "named by no project: removed";
  EXPECT_TRUE(plat::fs::IsFile(F() + "/001.txt"));
}
