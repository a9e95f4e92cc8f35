#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "book_engine/builders/book_clock.h"
#include "book_engine/builders/build_output.h"
#include "book_engine/builders/chm/chm_builder.h"
#include "platform/text/codepage.h"
#include "tests/book_engine/builders/build_test_util.h"

using namespace book;

using build_test::Chapter;
using build_test::RecordingSink;
using build_test::RunJob;
using qt_test::G;
using qt_test::U;

TEST(ChmTexts, GoldenProjectFile) {
  std::string want =
      "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=../book.chm\r\nContents file=table.hhc\r\n"
      "Default Window=Default\r\nDefault topic=files/index.htm\r\nDisplay compile progress=Yes\r\n"
      "Full-text search=No\r\n" +
      G(u8"Language=0x804 中文(中国)\r\nDefault font=宋体,9,0\r\nTitle=Quilloruzoz - 书\r\n") +
      "\r\n[WINDOWS]\r\nDefault=\"" + G(u8"Quilloruzoz - 书") +
      "\",\"table.hhc\",,\"files/index.htm\",\"files/index.htm\",,,,,0x43521,,0x304e,[0,0,640,480],,,,,,,0\r\n"
      "\r\n\r\n[FILES]\r\nfiles/index.htm\r\nfiles/about.htm\r\nfiles/001.htm\r\nfiles/002.htm\r\n\r\n";
  EXPECT_EQ(BuildChmProject("../book.chm", ChmWindowTitle(G(u8"书")), 2), want);
}

TEST(ChmTexts, GoldenContentsFile) {
  ChapterList chapters = {Chapter(G(u8"第一章"), "a.txt"), Chapter("say \"hi\"", "b.txt", FILETYPE_HEADING2)};
  std::string item = "<LI> <OBJECT type=\"text/sitemap\">\r\n";
  std::string want =
      "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n<HTML>\r\n<HEAD>\r\n"
      "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n<!-- Sitemap 1.0 -->\r\n"
      "</HEAD><BODY>\r\n<OBJECT type=\"text/site properties\">\r\n\t<param name=\"ImageType\" value=\"Folder\">\r\n"
      "</OBJECT>\r\n<UL>\r\n"
      "\t" + item + "\t\t<param name=\"Name\" value=\"" + G(u8"书名") + "\">\r\n"
      "\t\t<param name=\"ImageNumber\" value=\"1\">\r\n\t\t</OBJECT>\r\n"
      "\t<UL>\r\n"
      "\t\t" + item + "\t\t\t<param name=\"Name\" value=\"" + G(u8"目录") + "\">\r\n"
      "\t\t\t<param name=\"Local\" value=\"files/index.htm\">\r\n\t\t\t<param name=\"ImageNumber\" value=\"21\">\r\n"
      "\t\t\t</OBJECT>\r\n"
      "\t\t" + item + "\t\t\t<param name=\"Name\" value=\"" + G(u8"关于") + "\">\r\n"
      "\t\t\t<param name=\"Local\" value=\"files/about.htm\">\r\n\t\t\t<param name=\"ImageNumber\" value=\"9\">\r\n"
      "\t\t\t</OBJECT>\r\n"
      "\t\t" + item + "\t\t\t<param name=\"Name\" value=\"" + G(u8"第一章") + "\">\r\n"
      "\t\t\t<param name=\"Local\" value=\"files/001.htm\">\r\n\t\t\t</OBJECT>\r\n"
      "\t\t" + item + "\t\t\t<param name=\"Name\" value=\"say &quot;hi&quot;\">\r\n"
      "\t\t\t<param name=\"Local\" value=\"files/002.htm\">\r\n\t\t\t</OBJECT>\r\n"
      "\t</UL>\r\n</UL>\r\n</BODY></HTML>\r\n";
  EXPECT_EQ(BuildChmContents(G(u8"书名"), chapters), want);
}

TEST(ChmTexts, ChapterPageLinks) {
  PageStyle style;
  const std::string redPrev = G(u8"<font color=red>上 一 页</font>"), redNext = G(u8"<font color=red>下 一 页</font>");
  std::string first = BuildChmChapterPage("a<b", G(u8"一"), 0, 3, style);
  EXPECT_NE(first.find(redPrev), std::string::npos);
  EXPECT_NE(first.find(G(u8"<a href=002.htm><font color=blue>下 一 页</font></a>")), std::string::npos);
  EXPECT_NE(first.find("a&lt;b"), std::string::npos);
  EXPECT_EQ(first.rfind(BuildPageHead(G(u8"一"), style), 0), 0u);
  std::string second = BuildChmChapterPage("", "x", 1, 3, style);
  EXPECT_NE(second.find(G(u8"<a href=001.htm><font color=blue>上 一 页</font></a>")), std::string::npos);
  EXPECT_NE(second.find(G(u8"<a href=003.htm><font color=blue>下 一 页</font></a>")), std::string::npos);
  std::string last = BuildChmChapterPage("", "x", 2, 3, style);
  EXPECT_NE(last.find(redNext), std::string::npos);
  EXPECT_EQ(last.find(redPrev), std::string::npos);
}

TEST(ChmTexts, PageStyleFontSize) {
  struct Case { int hight; const char* want; } cases[] = {{5, "10pt"}, {17, "10pt"}, {6, "6pt"}, {16, "16pt"}};
  for (const auto& c : cases) {
    CBookSettings s;
    s.TextHight = c.hight;
    EXPECT_EQ(MakePageStyle(s).FontSize, c.want) << c.hight;
  }
}

TEST(ChmTexts, DirectoryCheckRejectsDamage) {
  qt_test::TestHome home;
  std::string itsf = "ITSF" + std::string(0x44, '\0') + std::string("\x00\x00\x00\x10\x00\x00\x00\x00", 8) +
                     std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8) + std::string(8, '\0');
  const std::string damaged[] = {"", "ITSF", std::string(0x60, 'x'), itsf};
  for (const auto& d : damaged) {
    qt_test::WriteAll(home.Join("x.chm"), d);
    EXPECT_FALSE(ChmListsFile(home.Join("x.chm"), "/table.hhc")) << d.size();
  }
}

TEST(BuildFolders, DeletionStaysInsideTheRoot) {
  qt_test::TestHome home;
  std::string root = home.Join("chm");
  plat::fs::MakeDirs(root + "/book/files");
  plat::fs::MakeDirs(home.Join("outside"));
  EXPECT_EQ(DeleteBuildFolder(root, root + "\\..\\outside"), 0);
  EXPECT_EQ(DeleteBuildFolder(root, root), 0);
  EXPECT_EQ(DeleteBuildFolder(root, home.Join("outside")), 0);
  EXPECT_TRUE(plat::fs::IsDir(home.Join("outside")));
  EXPECT_EQ(DeleteBuildFolder(root, root + "\\book"), 1);
  EXPECT_FALSE(plat::fs::Exists(root + "/book"));
  EXPECT_TRUE(plat::fs::IsDir(root));
}

namespace {

bool HaveChmTools() {
  return plat::process::Run({"chmcmd"}, {}).started && plat::process::Run({"chmls"}, {}).started;
}

class ChmBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBookClock([] { return std::time_t{1700000000}; });
    settings.BookFileName = G(u8"小说");
    settings.BookTitle = G(u8"书名");
    settings.FixText = 0;
    settings.Htm2Txt = 1;
  }
  void TearDown() override { SetBookClock({}); }

  std::string Dir() const { return home.Path() + "/books"; }
  std::string Root() const { return Dir() + "/chm"; }
  std::string Folder() const { return Root() + "/" + G(u8"小说"); }
  std::string ChmPath() const { return Root() + "/" + G(u8"小说") + ".chm"; }

  // A text chapter, a passed-over heading, a chapter whose file is missing, an HTML chapter.
  CBookSettings MakeProject() {
    plat::fs::MakeDirs(Dir() + "/novel_files");
    qt_test::WriteAll(Dir() + "/novel_files/001.txt", G(u8"第一行\r\n第二行"));
    qt_test::WriteAll(Dir() + "/novel_files/004.htm", "<html><body><p>Hello</p></body></html>");
    return build_test::WriteProject(Dir() + "/novel.proj", settings,
                                    {Chapter(G(u8"第一章"), "novel_files\\001.txt"),
                                     Chapter(G(u8"分卷"), "", FILETYPE_HEADING2),
                                     Chapter(G(u8"缺失"), "novel_files\\003.txt"),
                                     Chapter(G(u8"网页"), "novel_files\\004.htm", FILETYPE_HTML)});
  }
  int Build(const CBookSettings& s) { return RunJob(BuildJobKind::Chm, s, &sink, run); }

  // A stand-in compiler: a script given by QUILLO_CHM_COMPILER.
  std::string FakeCompiler(const std::string& body) {
    std::string path = home.Join("fake-compiler-" + std::to_string(++fakes));
    qt_test::WriteAll(path, "#!/bin/sh\n" + body + "\n");
    EXPECT_EQ(::chmod(plat::fs::OsPath(path).c_str(), 0700), 0);
    return path;
  }

  qt_test::TestHome home;
  CBookSettings settings;
  RecordingSink sink;
  std::stop_source run;
  int fakes = 0;
};

}  // namespace

TEST_F(ChmBookTest, RealCompileListsEveryPage) {
  if (!HaveChmTools()) GTEST_SKIP() << "chmcmd/chmls (fp-utils) not installed";
  settings.DeleteHhp = 0;
  CBookSettings s = MakeProject();
  ASSERT_EQ(Build(s), 0);

  ASSERT_FALSE(sink.records.empty());
  const BuildProgress& last = sink.records.back();
  EXPECT_EQ(last.Code, BUILD_FINISHED);
  EXPECT_EQ(last.Text1, Root());
  EXPECT_EQ(last.Text2, ChmPath());
  EXPECT_EQ(last.Value2, 4);
  std::vector<int> codes = sink.Codes();
  // The chapter that cannot be loaded is warned about and not counted as added.
  std::vector<int> want = {BUILD_START,           BUILD_CHAPTER_STARTED, BUILD_FILE_ADDED, BUILD_CHAPTER_STARTED,
                           BUILD_WARNING,         BUILD_CHAPTER_STARTED, BUILD_FILE_ADDED, BUILD_FILE_ADDED,
                           BUILD_FINISHED};
  EXPECT_EQ(codes, want);
  EXPECT_TRUE(ChmListsFile(ChmPath(), "/table.hhc"));

  auto ls = plat::process::Run({"chmls", "list", plat::fs::OsPath(ChmPath())}, {});
  ASSERT_EQ(ls.exitCode, 0) << ls.output;
  for (const char* name : {"/table.hhc", "/files/index.htm", "/files/about.htm", "/files/001.htm", "/files/002.htm",
                           "/files/003.htm", "/files/004.htm"})
    EXPECT_NE(ls.output.find(std::string(name) + "\n"), std::string::npos) << name << "\n" << ls.output;

  // The HTML chapter was turned into text, then into a page; the missing one has an empty page.
  std::string page4 = qt_test::ReadAll(Folder() + "/files/004.htm");
  EXPECT_NE(page4.find("Hello"), std::string::npos);
  EXPECT_EQ(page4.find("<p>Hello"), std::string::npos);
  EXPECT_TRUE(plat::fs::IsFile(Folder() + "/files/003.htm"));
  EXPECT_TRUE(plat::fs::IsFile(Folder() + "/" + G(u8"小说") + ".hhp"));
}

TEST_F(ChmBookTest, DeleteHhpLeavesOnlyTheBook) {
  if (!HaveChmTools()) GTEST_SKIP() << "chmcmd/chmls (fp-utils) not installed";
  settings.DeleteHhp = 1;
  plat::fs::MakeDirs(Dir());
  CBookSettings s = build_test::WriteProject(Dir() + "/empty.proj", settings, {});
  ASSERT_EQ(Build(s), 0);
  EXPECT_EQ(sink.records.back().Code, BUILD_FINISHED);
  EXPECT_TRUE(ChmListsFile(ChmPath(), "/files/about.htm"));
  EXPECT_FALSE(plat::fs::Exists(Folder()));
  EXPECT_TRUE(plat::fs::IsDir(Root()));
}

// Two builds of one book at once: the second starts while the first is staged (from the
// first one's record of its first chapter) and leaves the first one's private folder alone,
// its lock being held; both finish, and the book and its build folder are whole.
TEST_F(ChmBookTest, TwoBuildsOfOneBookAtOnceBothFinish) {
  if (!HaveChmTools()) GTEST_SKIP() << "chmcmd/chmls (fp-utils) not installed";
  settings.DeleteHhp = 0;
  CBookSettings s = MakeProject();
  RecordingSink second;
  int secondResult = -1;
  sink.onRecord = [&](const BuildProgress& r) {
    if (r.Code == BUILD_FILE_ADDED && secondResult == -1) secondResult = RunJob(BuildJobKind::Chm, s, &second);
  };
  EXPECT_EQ(Build(s), 0);
  EXPECT_EQ(secondResult, 0);
  ASSERT_FALSE(second.records.empty());
  EXPECT_EQ(second.records.back().Code, BUILD_FINISHED);
  EXPECT_EQ(sink.records.back().Code, BUILD_FINISHED);
  EXPECT_TRUE(ChmListsFile(ChmPath(), "/files/004.htm"));
  for (const char* page : {"index.htm", "about.htm", "001.htm", "002.htm", "003.htm", "004.htm"})
    EXPECT_TRUE(plat::fs::IsFile(Folder() + "/files/" + page)) << page;
  std::vector<std::string> names;
  if (const auto list = plat::fs::ListDir(Root()))
    for (const auto& e : *list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{G(u8"小说"), G(u8"小说") + ".chm"})) << "nothing else is left";
}

// A compiler that is missing, fails or writes no book ends the job with its error record,
// which says why (the exit status and the last lines of the compiler's output); the build
// folder is kept and an earlier book stays.
TEST_F(ChmBookTest, FailedCompileEndsWithTheCompilersReason) {
  settings.DeleteHhp = 1;
  CBookSettings s = MakeProject();
  const std::string chmName = plat::text::GbkToUtf8(G(u8"小说")) + ".chm";
  // More output than is kept of it (64 KiB).
  const std::string manyLines = "i=0; while [ $i -lt 10000 ]; do i=$((i+1)); echo \"line $i\"; done; ";
  struct Case {
    std::string compiler;
    bool oldBook;
    std::vector<std::u8string> said;  // parts of the reason
    std::u8string notSaid;
  } cases[] = {
      {home.Join("no-such-compiler"), false, {u8"找不到这个程序。"}},
      {FakeCompiler("echo 'Warning: ignored'; echo; echo 'Error: page 002.htm is missing' >&2; exit 3"), false,
       {u8"出错,退出码3。", u8"输出: Warning: ignored / Error: page 002.htm is missing"}},
      // The last lines of a long output, however long.
      {FakeCompiler(manyLines + "exit 1"), false, {u8"line 9997 / line 9998 / line 9999 / line 10000"}, u8"line 9996"},
      // Output that is no plain text: control characters (a tab, an escape sequence, a CR
      // inside a line, DEL), bytes that are neither UTF-8 nor GBK, UTF-8 and GBK Chinese.
      // What reaches the status line is readable GBK text.
      {FakeCompiler("printf 'a\\tb\\033[1mc\\177\\r\\n'; printf '\\377\\376 \\351\\224\\231\\350\\257\\257 50%%\\r100%%\\n'; "
                    "printf '\\264\\355\\316\\363 gbk\\001\\n'; exit 2"),
       false,
       {u8"出错,退出码2。 输出: a b^[[1mc^? / ?? 错误 50% 100% / 错误 gbk^A"}},
      // Exit 0 but an empty book, written where the project names it (relative to the
      // working folder, which must be the build folder).
      {FakeCompiler(": > \"../" + chmName + "\"; exit 0"), false, {u8"没有生成完整的CHM电子书"}},
      {FakeCompiler("echo broken > \"../" + chmName + "\"; echo done; exit 0"), true,
       {u8"退出码为0,但没有生成完整的CHM电子书。 输出: done"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compiler);
    qt_test::ScopedEnv env("QUILLO_CHM_COMPILER", plat::fs::OsPath(c.compiler));
    if (c.oldBook) qt_test::WriteAll(ChmPath(), "old book");
    sink.records.clear();
    run = std::stop_source();
    EXPECT_EQ(Build(s), BUILD_ERR_COMPILE);
    ASSERT_FALSE(sink.records.empty());
    const BuildProgress& last = sink.records.back();
    EXPECT_EQ(last.Code, BUILD_ERROR);
    EXPECT_EQ(last.Value1, BUILD_ERR_COMPILE);
    EXPECT_EQ(last.Text1, ChmPath());
    EXPECT_EQ(U(last.Text2).rfind("CHM编译器 " + plat::fs::OsPath(c.compiler) + " ", 0), 0u) << U(last.Text2);
    for (const auto& part : c.said)
      EXPECT_NE(last.Text2.find(G(part)), std::string::npos) << U(last.Text2);
    if (!c.notSaid.empty()) {
      EXPECT_EQ(last.Text2.find(G(c.notSaid)), std::string::npos) << U(last.Text2);
    }
    for (const BuildProgress& r : sink.records) EXPECT_NE(r.Code, BUILD_FINISHED);
    EXPECT_TRUE(run.stop_requested());
    EXPECT_TRUE(plat::fs::IsDir(Folder())) << "the build folder is kept after a failed compile";
    if (c.oldBook) { EXPECT_EQ(qt_test::ReadAll(ChmPath()), "old book"); }
    else EXPECT_FALSE(plat::fs::Exists(ChmPath()));
  }
}

// A compiler that leaves a child of its own holding its output open (a program it started in
// the background) ends the build when it ends itself, failed or not by its own status: the
// build does not wait for the output to close. The child runs on; the test ends it.
TEST_F(ChmBookTest, CompilerThatLeavesAChildHoldingItsOutput) {
  settings.DeleteHhp = 0;
  CBookSettings s = MakeProject();
  const std::string child = plat::fs::OsPath(home.Join("child"));
  const std::string leave = "sleep 1000 & echo $! > '" + child + "'; ";
  const struct {
    const char* name;
    std::string body;
    int result;
    std::u8string said;  // part of the error record's reason
  } cases[] = {
      {"failing", leave + "echo 'Error: page 002.htm is missing'; exit 3", BUILD_ERR_COMPILE,
       u8"出错,退出码3。 输出: Error: page 002.htm is missing"},
      {"compiling", leave + "exec chmcmd \"$@\"", 0, u8""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.result == 0 && !HaveChmTools()) continue;  // the compile needs chmcmd (fp-utils)
    plat::fs::RemoveFile(child);
    qt_test::ScopedEnv env("QUILLO_CHM_COMPILER", plat::fs::OsPath(FakeCompiler(c.body)));
    sink.records.clear();
    run = std::stop_source();
    std::atomic<bool> returned{false};
    int result = -1;
    std::thread build([&] {
      result = Build(s);
      returned = true;
    });
    const bool inTime = qt_test::WaitFor([&] { return returned.load(); });
    const std::string pid = qt_test::FirstLine(child);
    // The child is ours to end, by its pid; a build that still waits is stopped.
    if (!pid.empty()) ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    if (!inTime) run.request_stop();
    build.join();
    ASSERT_TRUE(inTime) << "the build never ended while the compiler's child held its output";
    ASSERT_FALSE(pid.empty()) << "the compiler never wrote its child's pid to " << child;
    EXPECT_EQ(result, c.result);
    ASSERT_FALSE(sink.records.empty());
    const BuildProgress& last = sink.records.back();
    if (c.result == 0) {
      EXPECT_EQ(last.Code, BUILD_FINISHED);
      EXPECT_TRUE(ChmListsFile(ChmPath(), "/table.hhc"));
    } else {
      EXPECT_EQ(last.Code, BUILD_ERROR);
      EXPECT_NE(last.Text2.find(G(c.said)), std::string::npos) << U(last.Text2);
    }
  }
}

TEST_F(ChmBookTest, StopSkipsTheCompile) {
  CBookSettings s = MakeProject();
  qt_test::ScopedEnv env("QUILLO_CHM_COMPILER", plat::fs::OsPath(FakeCompiler("exit 0")));
  sink.onRecord = [&](const BuildProgress& r) {
    if (r.Code == BUILD_FILE_ADDED && r.Value1 == 1) run.request_stop();
  };
  ASSERT_EQ(Build(s), 0);
  EXPECT_EQ(sink.records.back().Code, BUILD_STOPPED);
  EXPECT_EQ(sink.records.back().Text2, ChmPath());
  EXPECT_EQ(sink.records.back().Value2, 1);
  // The pages were written in the build's private folder, which went with the stop.
  EXPECT_FALSE(plat::fs::Exists(Folder()));
  EXPECT_EQ(plat::fs::ListDir(Root())->size(), 0u);

  s.ProjectPath = Dir() + "/none.proj";
  sink.records.clear();
  run = std::stop_source();
  EXPECT_EQ(Build(s), 16);
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].Code, BUILD_ERROR);
  EXPECT_TRUE(run.stop_requested());

  qt_test::WriteAll(Dir() + "/bad.proj", "Quillo damaged");
  s.ProjectPath = Dir() + "/bad.proj";
  sink.records.clear();
  run = std::stop_source();
  EXPECT_EQ(Build(s), 16);
  EXPECT_EQ(sink.Codes(), std::vector<int>{BUILD_ERROR});
}

namespace {

// Waits (bounded, generously) until the file exists.
bool WaitForFile(const std::string& path) {
  return qt_test::WaitFor([&] { return plat::fs::Exists(path); });
}

}  // namespace

// A stop during the compile ends the compiler and all it started within seconds, and the
// earlier book and build folder stay as they were; so does a build that is killed then.
TEST_F(ChmBookTest, StopOrKillDuringTheCompileKeepsTheEarlierBook) {
  settings.DeleteHhp = 0;
  CBookSettings s = MakeProject();
  const std::string mark = home.Join("compiling"), child = home.Join("child");
  const std::string chmName = plat::text::GbkToUtf8(G(u8"小说")) + ".chm";
  // The earlier book and build folder.
  plat::fs::MakeDirs(Folder() + "/files");
  const std::string earlierChm = "earlier book", earlierPage = "earlier page";
  qt_test::WriteAll(ChmPath(), earlierChm);
  qt_test::WriteAll(Folder() + "/files/001.htm", earlierPage);

  // The compiler (a shell) starts a child of its own, tells its pid, and both sleep.
  qt_test::ScopedEnv env("QUILLO_CHM_COMPILER",
                         plat::fs::OsPath(FakeCompiler("sleep 60 & echo $! > '" + plat::fs::OsPath(child) +
                                                       "'; : > '" + plat::fs::OsPath(mark) + "'; sleep 60")));
  sink.records.clear();
  std::chrono::steady_clock::time_point stoppedAt;
  bool started = false;
  std::thread stopper([&] {
    started = WaitForFile(mark);
    stoppedAt = std::chrono::steady_clock::now();
    run.request_stop();  // also when the compiler never started: the build must end either way
  });
  const int built = Build(s);
  const auto returned = std::chrono::steady_clock::now();
  stopper.join();
  ASSERT_EQ(built, 0);
  ASSERT_TRUE(started) << "the compiler never started (no " << mark << " within 30 s)";
  EXPECT_LT(returned - stoppedAt, std::chrono::seconds(10)) << "the build returned long after the stop";
  EXPECT_EQ(sink.records.back().Code, BUILD_STOPPED);
  for (const auto& r : sink.records) EXPECT_NE(r.Text1, ChmPath()) << "a stop is no failed compile";
  // The compiler's own child went with it (gone, or a zombie waiting for its new parent).
  const std::string pid = qt_test::FirstLine(child);
  ASSERT_FALSE(pid.empty()) << "the compiler never wrote its child's pid to " << child;
  EXPECT_TRUE(qt_test::WaitFor([&] { return qt_test::ProcessEnded(pid); }))
      << "the compiler's child (pid " << pid << ") still runs 30 s after the stop";
  EXPECT_EQ(qt_test::ReadAll(ChmPath()), earlierChm);
  EXPECT_EQ(qt_test::ReadAll(Folder() + "/files/001.htm"), earlierPage);

  // A build killed during the compile: the same.
  plat::fs::RemoveFile(mark);
  run = std::stop_source();
  pid_t worker = ::fork();
  ASSERT_GE(worker, 0);
  if (worker == 0) {
    RunJob(BuildJobKind::Chm, s, nullptr, run);
    ::_exit(0);
  }
  const bool compiling = WaitForFile(mark);
  ::kill(worker, SIGKILL);
  ::waitpid(worker, nullptr, 0);
  ASSERT_TRUE(compiling) << "the killed build's compiler never started (no " << mark << " within 30 s)";
  // The compiler went with the build; what it started itself is ended here.
  const std::string compilerChild = qt_test::FirstLine(child);
  ASSERT_FALSE(compilerChild.empty()) << "the compiler never wrote its child's pid to " << child;
  ::kill(-::getpgid(static_cast<pid_t>(std::stol(compilerChild))), SIGKILL);
  EXPECT_EQ(qt_test::ReadAll(ChmPath()), earlierChm);
  EXPECT_EQ(qt_test::ReadAll(Folder() + "/files/001.htm"), earlierPage);
  auto left = plat::fs::ListDir(Root());
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->size(), 3u) << "the book, its build folder and the killed build's private folder";
  // The next build removes what the killed one left (its compiler writes no real book: the
  // build fails, and its build folder is put in place all the same).
  {
    qt_test::ScopedEnv fine("QUILLO_CHM_COMPILER", plat::fs::OsPath(FakeCompiler("echo later > \"../" + chmName + "\"")));
    sink.records.clear();
    ASSERT_EQ(Build(s), BUILD_ERR_COMPILE);
  }
  EXPECT_EQ(plat::fs::ListDir(Root())->size(), 2u);
  EXPECT_NE(qt_test::ReadAll(Folder() + "/files/001.htm"), earlierPage);
}

namespace {

// Waits (up to 30 s) until the process is gone, or a zombie that its new parent has yet to reap.
bool EndsInTime(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    std::string stat;
    plat::fs::ReadFile("/proc/" + std::to_string(pid) + "/stat", stat);
    if (stat.empty() || stat.find(") Z") != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

// A build killed with SIGKILL during the compile takes its compiler along, whatever its
// process group: the compiler is not left running for ever.
TEST_F(ChmBookTest, KilledBuildEndsItsCompiler) {
  CBookSettings s = MakeProject();
  const std::string pidFile = plat::fs::OsPath(home.Join("compiler.pid"));
  // The compiler tells its pid and waits; exec keeps the pid the compiler's.
  qt_test::ScopedEnv env("QUILLO_CHM_COMPILER",
                         plat::fs::OsPath(FakeCompiler("echo $$ > '" + pidFile + ".part'; mv '" + pidFile + ".part' '" +
                                                       pidFile + "'; exec sleep 120")));
  const pid_t build = ::fork();
  ASSERT_GE(build, 0);
  if (build == 0) {
    // The build runs on a worker thread, as in the window; this thread waits for it.
    std::stop_source go;
    std::thread worker([&] { RunJob(BuildJobKind::Chm, s, nullptr, go); });
    worker.join();
    ::_exit(0);
  }
  ASSERT_TRUE(WaitForFile(pidFile)) << "the compiler never started";
  const pid_t compiler = static_cast<pid_t>(std::stol(qt_test::ReadAll(pidFile)));
  ::kill(build, SIGKILL);
  ::waitpid(build, nullptr, 0);
  const bool ended = EndsInTime(compiler);
  if (!ended) ::kill(compiler, SIGKILL);
  EXPECT_TRUE(ended) << "the compiler " << compiler << " outlived the killed build";
}
