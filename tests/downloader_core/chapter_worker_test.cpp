// The chapter worker: the content source among a page's scripts, and the content rule's
// second fetch (its outcome is the chapter's).
#include <gtest/gtest.h>

#include "downloader_core/chapter_download_thread.h"
#include "platform/fs/fs.h"
#include "tests/downloader_core/chapter_site.h"
#include "tests/support/test_support.h"

using namespace get_test;
using qt_test::G;

namespace {

// Checks how a script source in a chapter page leads to the chapter's text, first in the choosing
// function alone, then in whole runs against the loopback site. In those runs the worker fetches
// the page, looks for a content source and, if there is one, fetches it too; that second result
// replaces the page and decides the task's state. The tests compare the task, the row's last
// status, the saved file and the site's request count.
TEST(ScriptSourcesTest, ContentSourceChoice) {
  const std::string a = "http://www.a.test/x/book/1.txt";
  EXPECT_EQ(FindContentSource({"http://cdn.test/j.js", "http://a.test/book/1.txt"}, "a.test"),
            "http://a.test/book/1.txt");
  EXPECT_EQ(FindContentSource({"http://c.test/content/9.txt", "http://a.test/book/1.txt"}, "a.test"),
            "http://c.test/content/9.txt");  // both tests on each source before the next
  EXPECT_EQ(FindContentSource({"http://c.test/content/9.js"}, "a.test"), "");
  // With an empty host the book address is not accepted, although an empty string would be found
  // in any address.
  EXPECT_EQ(FindContentSource({"http://a.test/book/1.txt"}, ""), "");
}

class ContentRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::fs::MakeDirs(folder + "b_files"));
    // ChapterSite::Url builds its addresses with this same host, so the content rule applies to
    // the chapters served here.
    run.scheduler.Settings().Hosts.SiteBHost = "127.0.0.1";
  }
  plat::fs::TempDir dir{"quillo-get-test"};
  std::string folder = dir.Path() + "/";
  ChapterSite site;
  SchedulerRun run;
};

TEST_F(ContentRuleTest, TheContentFileReplacesThePage) {
  site.Set("/c/1", Answer::Page, "<html><script src='/content/1/12.txt'></script></html>");
  site.Set("/content/1/12.txt", Answer::Page, "the chapter's text");
  // The second chapter has no script, so its page itself must remain as the file.
  site.Set("/c/2", Answer::Page, "<html>no script</html>");
  ASSERT_TRUE(run.scheduler.BeginRun(run.Tasks(site, {"/c/1", "/c/2"}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return !run.scheduler.Running(); }));
  EXPECT_EQ(run.scheduler.Tasks()[0].State, kTaskDone);
  EXPECT_EQ(qt_test::ReadAll(folder + "b_files/001.htm"), "the chapter's text");
  EXPECT_EQ(run.scheduler.Tasks()[1].State, kTaskDone);
  EXPECT_EQ(qt_test::ReadAll(folder + "b_files/002.htm"), "<html>no script</html>");
  EXPECT_EQ(run.rows.Last(0), G(u8"下载成功"));
}

TEST_F(ContentRuleTest, OnlyTheBoundedStartOfTheChapterIsScanned) {
  // The 100 blanks put the script tag beyond the first 64 bytes. The scan therefore finds no
  // source, yet the file must still hold the whole page.
  run.scheduler.Settings().MaxContentScanBytes = 64;
  const std::string page = std::string(100, ' ') + "<script src='/content/1/12.txt'></script>";
  site.Set("/c/1", Answer::Page, page);
  site.Set("/content/1/12.txt", Answer::Page, "text");
  ASSERT_TRUE(run.scheduler.BeginRun(run.Tasks(site, {"/c/1"}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return !run.scheduler.Running(); }));
  EXPECT_EQ(run.scheduler.Tasks()[0].State, kTaskDone);  // the completion still follows
  EXPECT_EQ(qt_test::ReadAll(folder + "b_files/001.htm"), page);
  EXPECT_EQ(site.Requests("/content/1/12.txt"), 0);
}

TEST_F(ContentRuleTest, AFailedContentFetchIsTheChaptersFailureAndLeavesNoFile) {
  site.Set("/c/1", Answer::Page, "<script src=/content/1/12.txt></script>");
  site.Set("/content/1/12.txt", Answer::NotFound);
  ASSERT_TRUE(run.scheduler.BeginRun(run.Tasks(site, {"/c/1"}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return !run.scheduler.Running(); }));
  EXPECT_EQ(run.scheduler.Tasks()[0].State, kTaskFailed);
  EXPECT_EQ(run.rows.Last(0).rfind(G(u8"下载失败，严重错误"), 0), 0u);
  EXPECT_FALSE(plat::fs::Exists(folder + "b_files/001.htm"));
  EXPECT_FALSE(plat::fs::Exists(folder + "b_files/001.htm.down"));

  // An interrupted content fetch is retried as a whole chapter, never resumed from the page.
  site.Set("/content/1/12.txt", Answer::Close);
  const std::string retry = G(u8"下载失败，一般性错误，重试，代码：(100)");
  ASSERT_TRUE(run.scheduler.BeginRun(run.Tasks(site, {"/c/1"}), folder));
  // The first run ended without a retry text in row 0, so a count of 1 means the first failure of
  // this run. The content answer is then switched, and the second attempt fetches the page and its
  // content again.
  ASSERT_TRUE(run.TickUntil([&] { return !run.scheduler.Running(); }, std::chrono::seconds(30), [&] {
    if (run.rows.Count(0, retry) == 1) site.Set("/content/1/12.txt", Answer::Page, "text");
  }));
  EXPECT_EQ(run.scheduler.Tasks()[0].State, kTaskDone);
  EXPECT_EQ(run.scheduler.Tasks()[0].Attempt, 2);
  EXPECT_EQ(qt_test::ReadAll(folder + "b_files/001.htm"), "text");
}

}  // namespace
