// The chapter run's project file: what each chapter's block says after a run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "book_engine/builders/jobs/build_jobs.h"
#include "book_engine/project_files/project_file.h"
#include "downloader_core/chapter_project.h"
#include "platform/fs/fs.h"
#include "tests/downloader_core/chapter_site.h"
#include "tests/support/test_support.h"

using namespace dlcore;

namespace {

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);  // the file is little-endian, as is the machine
  return v;
}

// The 64-byte blocks of the chapters, in file order, straight from the file's bytes.
std::vector<std::string> ChapterBlocks(const std::string& file) {
  std::vector<std::string> blocks;
  std::size_t at = U32(file, 24);
  const std::uint32_t count = U32(file, at);
  at += 4;
  for (std::uint32_t i = 0; i < count && at + 64 <= file.size(); ++i) {
    blocks.push_back(file.substr(at, 64));
    at += U32(file, at);  // the record size: the block and its texts
  }
  return blocks;
}

TEST(ChapterProjectTest, SavedResultsWriteEachChaptersStateAndStampByteForByte) {
  qt_test::TestHome home;
  book::CBookSettings config;
  CChapterProject project;
  project.Prepare(home.Join("book.proj"), config, "http://127.0.0.1/list.htm", "list");
  std::vector<ChapterLink> links;
  for (int i = 1; i <= 6; ++i) links.push_back({"http://127.0.0.1/c/" + std::to_string(i), "c" + std::to_string(i)});
  ASSERT_TRUE(project.WriteFirst(links)) << project.Error();
  std::vector<DownloadTask> tasks = project.MakeTasks(links, {});
  // Outcome, whether the chapter file is there (five bytes), and the block's bytes 16..19
  // (file type, reserved, locks, download state) that the outcome must give.
  struct Case {
    int state;
    bool file;
    const char* bytes;
  } cases[] = {
      {kTaskDone, true, "\x01\x00\x10\x02"},      {kTaskUnchanged, true, "\x01\x00\x10\x02"},
      {kTaskFailed, false, "\x01\x00\x00\x03"},   {kTaskCancelled, true, "\x01\x00\x00\x00"},
      {kTaskRetry, false, "\x01\x00\x00\x00"},    {kTaskWaiting, false, "\x01\x00\x00\x00"},
  };
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    tasks[i].State = cases[i].state;
    if (cases[i].file) qt_test::WriteAll(project.Folder() + project.ChapterFileName(static_cast<int>(i) + 1), "12345");
  }
  const std::time_t now = 1700000000;
  ASSERT_TRUE(project.SaveResults(tasks, now)) << project.Error();

  const std::vector<std::string> blocks = ChapterBlocks(qt_test::ReadAll(project.ProjectPath()));
  ASSERT_EQ(blocks.size(), tasks.size());
  char downloaded[16] = {};
  book::FormatTimeStamp(now, downloaded);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string& b = blocks[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(U32(b, 8), i + 1) << "the chapter's number";
    EXPECT_EQ(qt_test::ToHex(b.substr(16, 4)), qt_test::ToHex(std::string(cases[i].bytes, 4)));
    EXPECT_EQ(b.substr(36, 16), std::string(downloaded, 16)) << "the download time is the save's";
    if (cases[i].file) {
      EXPECT_NE(b[20], '\0') << "the update time is the file's";
      EXPECT_EQ(U32(b, 52), 5u) << "the file's size";
    } else {
      EXPECT_EQ(b.substr(20, 16), std::string(16, '\0')) << "no file: no update time";
      EXPECT_EQ(U32(b, 52), 0u);
    }
  }
}

}  // namespace

namespace {

// A write that fails says what could not be made and why.
// A project chosen inside a folder whose name ends in the byte 0x5C: the project, its chapter
// folder and its chapters go inside that folder.
TEST(ChapterProjectTest, AFolderNamedWithABackslashByteAtItsEndHoldsTheProject) {
  qt_test::TestHome home;
  for (const std::string& name : qt_test::NamesEndingInBackslashByte()) {
    SCOPED_TRACE(qt_test::ToHex(name));
    const std::string dir = home.Join(name);
    ASSERT_TRUE(plat::fs::MakeDirs(dir));
    for (const char* sep : {"/", "\\"}) {
      CChapterProject project;
      project.Prepare(dir + sep + "book.proj", book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
      EXPECT_EQ(project.Folder(), dir + sep);
      ASSERT_TRUE(project.WriteFirst({{"http://127.0.0.1/c/1", "c1"}})) << project.Error();
      EXPECT_TRUE(plat::fs::IsFile(dir + "/book.proj"));
      EXPECT_TRUE(plat::fs::IsDir(dir + "/book_files"));
    }
  }
}

TEST(ChapterProjectTest, FailedWritesSayWhatAndWhy) {
  const struct {
    const char* name;
    const char* blocker;  // a file written at this place first
    const char* save;     // the project file the user chose
    const char8_t* error;  // with {home} for the test's folder
  } cases[] = {
      {"a file where the chapter folder goes", "book_files", "book.proj",
       u8"无法创建文件夹: {home}/book_files\n{home}/book_files 是一个文件，不是目录。"},
      {"a file where the project's folder goes", "in", "in/book.proj",
       u8"无法创建文件夹: {home}/in/book_files\n{home}/in 是一个文件，不是目录。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qt_test::TestHome home;
    qt_test::WriteAll(home.Join(c.blocker), "a file");
    CChapterProject project;
    project.Prepare(home.Join(c.save), book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
    EXPECT_FALSE(project.WriteFirst({{"http://127.0.0.1/c/1", "c1"}}));
    std::string expected = qt_test::G(c.error);
    for (std::size_t at; (at = expected.find("{home}")) != std::string::npos;) expected.replace(at, 6, home.Path());
    EXPECT_EQ(project.Error(), expected);
  }
  // The folder is there but the project file cannot be written: a folder in its place.
  qt_test::TestHome home;
  plat::fs::MakeDirs(home.Join("book.proj"));
  CChapterProject project;
  project.Prepare(home.Join("book.proj"), book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
  EXPECT_FALSE(project.WriteFirst({{"http://127.0.0.1/c/1", "c1"}}));
  EXPECT_EQ(project.Error(), qt_test::G(u8"无法写入工程文件: ") + home.Join("book.proj") + "\n" +
                                 qt_test::G(u8"已经有一个同名的目录。"));
}

// A link planted at the chapter folder is not followed: the run does not start, the reason
// names the link, and the user's files in its target stay as they were.
TEST(ChapterProjectTest, APlantedLinkAtTheChapterFolderIsRefused) {
  qt_test::TestHome home;
  const std::string user = home.Join("user");
  ASSERT_TRUE(plat::fs::MakeDirs(user));
  qt_test::WriteAll(user + "/001.htm", "the user's page");
  ASSERT_EQ(::symlink(plat::fs::OsPath(user).c_str(), plat::fs::OsPath(home.Join("book_files")).c_str()), 0);
  CChapterProject project;
  project.Prepare(home.Join("book.proj"), book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
  EXPECT_FALSE(project.WriteFirst({{"http://127.0.0.1/c/1", "c1"}}));
  EXPECT_EQ(qt_test::U(project.Error()),
            "无法创建文件夹: " + home.Join("book_files") + "\n" + home.Join("book_files") + " 是一个链接，不会写入");
  EXPECT_EQ(project.ChapterFolder(), nullptr);
  EXPECT_FALSE(plat::fs::Exists(home.Join("book.proj")));
  EXPECT_EQ(qt_test::ReadAll(user + "/001.htm"), "the user's page");
  EXPECT_EQ(plat::fs::ListDir(user)->size(), 1u);
}

// The chapters are written into the chapter folder as WriteFirst checked it: moved aside
// and replaced by a link to the user's folder before the run, it still receives them, the
// user's own 001.htm stays, and the saved results give the sizes of the chapters written.
TEST(ChapterProjectTest, ChaptersGoIntoTheCheckedFolderWhenALinkTakesItsPlace) {
  qt_test::TestHome home;
  get_test::ChapterSite site;
  site.Set("/c/1", get_test::Answer::Page, "chapter one");
  site.Set("/c/2", get_test::Answer::Page, "chapter two!");
  const std::vector<ChapterLink> links = {{site.Url("/c/1"), "c1"}, {site.Url("/c/2"), "c2"}};
  CChapterProject project;
  project.Prepare(home.Join("book.proj"), book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
  ASSERT_TRUE(project.WriteFirst(links)) << project.Error();
  ASSERT_NE(project.ChapterFolder(), nullptr);

  const std::string user = home.Join("user");
  ASSERT_TRUE(plat::fs::MakeDirs(user));
  qt_test::WriteAll(user + "/001.htm", "the user's page");
  ASSERT_TRUE(plat::fs::Rename(home.Join("book_files"), home.Join("moved")));
  ASSERT_EQ(::symlink(plat::fs::OsPath(user).c_str(), plat::fs::OsPath(home.Join("book_files")).c_str()), 0);

  get_test::SchedulerRun run;
  ASSERT_TRUE(run.scheduler.BeginRun(project.MakeTasks(links, {0, 1}), project.Folder(), project.ChapterFolder()));
  ASSERT_TRUE(run.TickUntil([&] { return !run.scheduler.Running(); })) << "the run never ended";
  for (const DownloadTask& t : run.scheduler.Tasks()) EXPECT_EQ(t.State, kTaskDone) << t.Url;
  EXPECT_EQ(qt_test::ReadAll(user + "/001.htm"), "the user's page");
  EXPECT_EQ(plat::fs::ListDir(user)->size(), 1u) << "nothing else is written into the user's folder";
  EXPECT_EQ(qt_test::ReadAll(home.Join("moved/001.htm")), "chapter one");
  EXPECT_EQ(qt_test::ReadAll(home.Join("moved/002.htm")), "chapter two!");

  ASSERT_TRUE(project.SaveResults(run.scheduler.Tasks(), 1700000000)) << project.Error();
  EXPECT_EQ(project.Chapters()[0].FileSize, 11u);
  EXPECT_EQ(project.Chapters()[1].FileSize, 12u);
}

// Every file under folder with its bytes ("name=bytes"), and every folder ("name/").
std::vector<std::string> TreeWithBytes(const std::string& folder, const std::string& prefix = {}) {
  std::vector<std::string> out;
  for (const auto& e : plat::fs::ListDir(folder).value_or(std::vector<plat::fs::DirEntry>{})) {
    const std::string path = folder + "/" + e.name;
    if (e.kind == plat::fs::Kind::Dir && !e.isLink) {
      out.push_back(prefix + e.name + "/");
      for (const std::string& inner : TreeWithBytes(path, prefix + e.name + "/")) out.push_back(inner);
    } else {
      out.push_back(prefix + e.name + "=" + qt_test::ReadAll(path));
    }
  }
  return out;
}

// The project's folder is held from the first write to the last: moved aside during the run
// and replaced by a link to another folder of the user's (another project of that name with
// its chapters), it still receives the saved results, and the other folder stays as it was.
TEST(ChapterProjectTest, TheProjectsFolderSwappedForALinkDuringTheRunIsNotFollowed) {
  qt_test::TestHome home;
  const std::string dir = home.Join("books"), other = home.Join("other");
  CChapterProject project;
  project.Prepare(dir + "/book.proj", book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
  const std::vector<ChapterLink> links = {{"http://127.0.0.1/c/1", "c1"}, {"http://127.0.0.1/c/2", "c2"}};
  ASSERT_TRUE(project.WriteFirst(links)) << project.Error();
  const std::string first = qt_test::ReadAll(dir + "/book.proj");

  CChapterProject theOther;
  theOther.Prepare(other + "/book.proj", book::CBookSettings(), "http://127.0.0.1/other.htm", "other");
  ASSERT_TRUE(theOther.WriteFirst({{"http://127.0.0.1/o/1", "o1"}})) << theOther.Error();
  theOther.EndRun();
  qt_test::WriteAll(other + "/book_files/001.htm", "the user's page");
  const std::vector<std::string> before = TreeWithBytes(other);

  ASSERT_TRUE(plat::fs::Rename(dir, dir + ".moved"));
  ASSERT_EQ(::symlink(plat::fs::OsPath(other).c_str(), plat::fs::OsPath(dir).c_str()), 0);
  qt_test::WriteAll(dir + ".moved/book_files/002.htm", "chapter two");
  std::vector<DownloadTask> tasks = project.MakeTasks(links, {});
  tasks[1].State = kTaskDone;
  EXPECT_FALSE(project.ChangedSinceWritten());
  ASSERT_TRUE(project.SaveResults(tasks, 1700000000, CChapterProject::IfChanged::Keep)) << project.Error();
  EXPECT_EQ(TreeWithBytes(other), before) << "nothing in the other folder is written or replaced";
  const std::string saved = qt_test::ReadAll(dir + ".moved/book.proj");
  EXPECT_NE(saved, first) << "the results go into the project that was written first";
  const std::vector<std::string> blocks = ChapterBlocks(saved);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(U32(blocks[1], 52), 11u) << "the size of the chapter in the held folder";
  project.EndRun();
  EXPECT_EQ(plat::fs::ListDir(dir + ".moved")->size(), 2u) << "no lock file stays";
}

// A project file that another program saved during the run keeps that save when the run's
// end asks so (the command-line run): nothing is written, and the reason says why. Asked to
// overwrite (the window asked the user), the results replace it.
TEST(ChapterProjectTest, AProjectSavedByAnotherProgramDuringTheRunIsKeptWhenAsked) {
  qt_test::TestHome home;
  CChapterProject project;
  project.Prepare(home.Join("book.proj"), book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
  const std::vector<ChapterLink> links = {{"http://127.0.0.1/c/1", "c1"}};
  ASSERT_TRUE(project.WriteFirst(links)) << project.Error();
  book::CBookSettings edited = project.Settings();
  edited.BookTitle = "edited";
  ASSERT_EQ(book::CProjectFile().WriteProject(home.Join("book.proj"), edited, project.Chapters()), 1);
  const std::string theirs = qt_test::ReadAll(home.Join("book.proj"));
  EXPECT_TRUE(project.ChangedSinceWritten());

  const std::vector<DownloadTask> tasks = project.MakeTasks(links, {});
  EXPECT_FALSE(project.SaveResults(tasks, 1700000000, CChapterProject::IfChanged::Keep));
  EXPECT_EQ(qt_test::U(project.Error()), "工程文件在下载期间已被修改: " + home.Join("book.proj") +
                                             "\n各章节的下载结果没有写入，以免覆盖这些修改。");
  EXPECT_EQ(qt_test::ReadAll(home.Join("book.proj")), theirs);

  ASSERT_TRUE(project.SaveResults(tasks, 1700000000, CChapterProject::IfChanged::Overwrite)) << project.Error();
  EXPECT_NE(qt_test::ReadAll(home.Join("book.proj")), theirs);
  EXPECT_FALSE(project.ChangedSinceWritten());
}

// One project, one rewriter, beside the e-book maker's tidy job: while a chapter run holds
// the project, a tidy job (or a second run) ends with the reason and writes nothing; while
// a tidy job holds it, a chapter run does not start. Once the holder is done, the other runs.
TEST(ChapterProjectTest, AChapterRunAndATidyJobNeverRewriteOneProjectAtOnce) {
  const std::string busy = "另一个任务正在改写这个工程，请等它结束后再试。";
  struct Sink : book::IBuildProgressSink {
    void OnBuildProgress(const book::BuildProgress& r) override {
      records.push_back(r);
      if (onRecord) onRecord(r);
    }
    std::vector<book::BuildProgress> records;
    std::function<void(const book::BuildProgress&)> onRecord;
  };
  auto tidy = [](const std::string& projectPath, Sink& sink) {
    book::BuildParams params;
    params.Sink = &sink;
    params.Settings.ProjectPath = projectPath;
    return book::RunBuildJob(book::BuildJobKind::Tidy, params);
  };
  const std::vector<ChapterLink> links = {{"http://127.0.0.1/c/1", "c1"}};

  {
    SCOPED_TRACE("the chapter run holds the project");
    qt_test::TestHome home;
    const std::string proj = home.Join("book.proj");
    CChapterProject run;
    run.Prepare(proj, book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
    ASSERT_TRUE(run.WriteFirst(links)) << run.Error();
    const std::string written = qt_test::ReadAll(proj);
    Sink sink;
    EXPECT_EQ(tidy(proj, sink), book::BUILD_ERR_JAR_CREATE);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].Code, book::BUILD_ERROR);
    EXPECT_EQ(qt_test::U(sink.records[0].Text2), busy);
    CChapterProject second;
    second.Prepare(proj, book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
    EXPECT_FALSE(second.WriteFirst(links));
    EXPECT_EQ(qt_test::U(second.Error()), "无法写入工程文件: " + proj + "\n" + busy);
    EXPECT_EQ(qt_test::ReadAll(proj), written);
    EXPECT_FALSE(plat::fs::Exists(home.Join("book_files/bak"))) << "the tidy job made nothing";

    run.EndRun();
    Sink after;
    EXPECT_EQ(tidy(proj, after), 0);
  }
  {
    SCOPED_TRACE("the tidy job holds the project");
    qt_test::TestHome home;
    const std::string proj = home.Join("book.proj");
    ASSERT_TRUE(plat::fs::MakeDirs(home.Join("book_files")));
    qt_test::WriteAll(home.Join("book_files/001.htm"), "<p>one</p>");
    book::CBookSettings s;
    s.ProjectPath = proj;
    s.Htm2Txt = 1;
    book::ChapterItem chapter;
    chapter.Title = "one";
    chapter.FileName = "book_files\\001.htm";
    chapter.FileType = book::FILETYPE_HTML;
    ASSERT_EQ(book::CProjectFile().WriteProject(proj, s, {chapter}), 1);
    Sink sink;
    bool refused = false;
    sink.onRecord = [&](const book::BuildProgress& r) {
      if (r.Code != book::BUILD_START) return;
      const std::string before = qt_test::ReadAll(proj);
      CChapterProject run;
      run.Prepare(proj, book::CBookSettings(), "http://127.0.0.1/list.htm", "list");
      refused = !run.WriteFirst(links);
      EXPECT_EQ(qt_test::U(run.Error()), "无法写入工程文件: " + proj + "\n" + busy);
      EXPECT_EQ(qt_test::ReadAll(proj), before) << "the chapter run wrote the project";
    };
    EXPECT_EQ(tidy(proj, sink), 0);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(plat::fs::IsFile(home.Join("book_files/001.txt")));
  }
}

}  // namespace
