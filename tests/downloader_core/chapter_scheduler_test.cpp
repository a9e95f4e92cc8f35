// The chapter download scheduler against a loopback site, and its record handling with
// workers of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "downloader_core/chapter_scheduler.h"
#include "platform/fs/fs.h"
#include "tests/downloader_core/chapter_site.h"
#include "tests/support/test_support.h"

using namespace get_test;
using qt_test::G;

namespace {

// Runs the scheduler on the test's own thread: a test scripts the site's answers, passes tasks to
// BeginRun, then lets TickUntil handle the workers' sends and tick until a condition holds.
// Results are read from the tasks, from what RecordingRows was told and from the files in a
// temporary folder. Two record tests replace the downloads with ScriptedWorkers, which need no
// network; one of them calls OnDownloadProgress by hand. The last three tests check the static
// functions for text, outcome and percentage from tables, with no run at all.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::fs::MakeDirs(folder + "b_files")); }
  // Must give the same names as SchedulerRun::Tasks, which numbers from 1: File(1) is
  // b_files/001.htm, the file of task 0.
  std::string File(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "b_files/%03d.htm", n);
    return folder + name;
  }
  // The order of these members matters: folder is built from dir, and s refers into run.
  // Destruction goes backwards, so the scheduler ends before the site and the folder it uses.
  plat::fs::TempDir dir{"quillo-get-test"};
  std::string folder = dir.Path() + "/";
  ChapterSite site;
  SchedulerRun run;
  CChapterScheduler& s = run.scheduler;
};

bool AllFinished(const CChapterScheduler& s) { return !s.Running(); }

TEST_F(SchedulerTest, SevenChaptersStartOnePerTickInFiveSlotsAndEndDone) {
  std::vector<std::string> paths;
  for (int i = 0; i < 7; ++i) {
    paths.push_back("/c/" + std::to_string(i));
    site.Set(paths.back(), Answer::HoldUntilOpen, "chapter " + std::to_string(i));
  }
  // Rows 0, 1, 3, 4, 6 of a longer list and two more.
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, paths, {0, 1, 3, 4, 6, 8, 9}), folder));
  // The held answers keep their slots occupied, so five slots at one start per tick take exactly
  // five ticks.
  ASSERT_TRUE(run.TickUntil([&] { return s.BusySlots() == 5; }));
  EXPECT_EQ(run.ticks, 5);
  EXPECT_EQ(run.startLog, (std::vector<int>{0, 1, 2, 3, 4}));
  // The sixth and seventh wait while every slot is held.
  int more = 0;
  // TickUntil checks the condition before ticking, so more runs from 1 to 5 with a tick after each
  // and stops the loop at 6: five further ticks in which a sixth start would have shown.
  ASSERT_TRUE(run.TickUntil([&] { return ++more > 5; }));
  EXPECT_EQ(s.Tasks()[5].State, kTaskWaiting);
  EXPECT_EQ(s.Tasks()[6].State, kTaskWaiting);
  site.Open();
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); }));
  EXPECT_LE(run.maxBusySlots, 5);
  EXPECT_EQ(run.maxStartsPerTick, 1);
  EXPECT_EQ(run.rows.finishedRuns, 1);
  EXPECT_EQ(run.rows.animation, -1);
  for (int i = 0; i < 7; ++i) {
    const DownloadTask& t = s.Tasks()[i];
    EXPECT_EQ(t.State, kTaskDone) << i;
    EXPECT_EQ(run.rows.Last(t.Row), G(u8"下载成功")) << i;
    EXPECT_EQ(run.rows.colour[t.Row], 0xFF0000u) << i;
    EXPECT_EQ(run.rows.urlText[t.Row], t.Url);
    EXPECT_EQ(qt_test::ReadAll(File(i + 1)), "chapter " + std::to_string(i));
  }
  EXPECT_EQ(s.BusySlots(), 0);

  // The same chapters again, unchanged on the site: nothing is fetched.
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, paths, {0, 1, 3, 4, 6, 8, 9}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); }));
  EXPECT_EQ(run.rows.finishedRuns, 2);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(s.Tasks()[i].State, kTaskUnchanged) << i;
    EXPECT_EQ(run.rows.Last(s.Tasks()[i].Row), G(u8"未下载，文件相同"));
    EXPECT_EQ(run.rows.colour[s.Tasks()[i].Row], 0x696969u);
  }
}

TEST_F(SchedulerTest, RetriesComeAfterFreshTasksAndEndAfterFiveTries) {
  // Chapter 0 fails four times and then succeeds; chapter 1 always fails.
  site.Set("/c/0", Answer::Close);
  site.Set("/c/1", Answer::Close);
  for (int i = 2; i < 7; ++i) site.Set("/c/" + std::to_string(i), Answer::Page, "text");
  const std::string retry = G(u8"下载失败，一般性错误，重试，代码：(100)");
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, {"/c/0", "/c/1", "/c/2", "/c/3", "/c/4", "/c/5", "/c/6"}), folder));
  // The callback runs after each tick. Once row 0 has shown the retry text four times, the answer
  // becomes a page for the fifth try; the count then stays at 4, and setting the same answer again
  // changes nothing.
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); }, std::chrono::seconds(60), [&] {
    if (run.rows.Count(0, retry) == 4) site.Set("/c/0", Answer::Page, "late");
  }));
  EXPECT_EQ(run.maxStartsPerTick, 1);
  // Every fresh task started before the first retry.
  const auto firstRetry = std::find_if(run.startLog.begin(), run.startLog.end(), [&, seen = std::vector<int>(7)](int t) mutable {
    // seen counts the starts per task, and the first count of 2 marks the first retry. In a log of
    // 0 to 6 followed by 0, the iterator stops at position 7, behind the seven first starts.
    return ++seen[t] > 1;
  });
  ASSERT_NE(firstRetry, run.startLog.end());
  for (int t = 0; t < 7; ++t) EXPECT_NE(std::find(run.startLog.begin(), firstRetry, t), firstRetry) << t;

  EXPECT_EQ(s.Tasks()[0].State, kTaskDone);
  EXPECT_EQ(s.Tasks()[0].RetryCount, 4);
  EXPECT_EQ(run.rows.Last(0), G(u8"下载成功"));
  EXPECT_EQ(qt_test::ReadAll(File(1)), "late");
  // Giving up leaves the state at kTaskRetry, since OutcomeOf derives it from the result alone.
  // IsFinished has to tell such a task from one with tries left, so the state is not enough by
  // itself.
  EXPECT_EQ(s.Tasks()[1].State, kTaskRetry);
  EXPECT_EQ(s.Tasks()[1].RetryCount, 5);
  EXPECT_EQ(s.Tasks()[1].Attempt, 5);
  EXPECT_EQ(run.rows.Last(1), G(u8"下载失败，一般性错误，多次重试无效！代码：(100)"));
  EXPECT_EQ(run.rows.colour[1], 0x00FF00u);
  EXPECT_TRUE(CChapterScheduler::IsFinished(s.Tasks()[1]));
  EXPECT_EQ(run.rows.runProgress, 7);
  EXPECT_EQ(run.rows.finishedRuns, 1);
}

TEST_F(SchedulerTest, FinalFailureAndNotFound) {
  site.Set("/c/0", Answer::NotFound);
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, {"/c/0"}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); }));
  EXPECT_EQ(s.Tasks()[0].State, kTaskFailed);
  EXPECT_EQ(s.Tasks()[0].Attempt, 1);
  EXPECT_EQ(run.rows.Last(0).rfind(G(u8"下载失败，严重错误，代码：("), 0), 0u) << qt_test::U(run.rows.Last(0));
  EXPECT_EQ(run.rows.colour[0], 0x0000FFu);
}

// A peer that never answers: only the stop ends the downloads (their engines would wait for
// ten minutes). The slots' hosts stop their workers, and the next run's workers, on the same
// slots, start unstopped.
TEST_F(SchedulerTest, StopWithASilentPeerEndsOnceWithEveryActiveTaskCancelledAndTheSlotsStartAgain) {
  // Replaces the ten seconds set by SchedulerRun, so that no timeout can end a download within
  // TickUntil's 30 second bound and pass for the effect of Stop.
  s.Settings().TimeoutMs = 600000;
  std::vector<std::string> paths;
  for (int i = 0; i < 7; ++i) {
    paths.push_back("/c/" + std::to_string(i));
    site.Set(paths.back(), Answer::HoldUntilClosed);
  }
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, paths), folder));
  ASSERT_TRUE(run.TickUntil([&] { return s.BusySlots() == 5; }));
  // The first worker's request has reached the peer (which serves one connection at a
  // time: the others wait in its queue), and it waits for the answer.
  ASSERT_TRUE(run.TickUntil([&] { return site.Requests(paths[0]) == 1; })) << "no request reached the peer";
  // Stop returns true while a run exists, even one that is already stopping, and false once the
  // run has ended.
  EXPECT_TRUE(s.Stop());
  EXPECT_TRUE(s.Stopping());
  EXPECT_TRUE(s.Stop());  // while stopping: nothing
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); })) << "the stopped downloads never ended";
  int more = 0;
  ASSERT_TRUE(run.TickUntil([&] { return ++more > 3; }));
  EXPECT_EQ(run.rows.finishedRuns, 1);
  EXPECT_EQ(s.BusySlots(), 0);
  for (int i = 0; i < 7; ++i) {
    // Tasks 0 to 4 held the slots and were cancelled. Tasks 5 and 6 never started, so they stay
    // waiting without keeping the run alive.
    EXPECT_EQ(s.Tasks()[i].State, i < 5 ? kTaskCancelled : kTaskWaiting) << i;
    if (i < 5) { EXPECT_EQ(run.rows.Last(i), G(u8"下载失败，用户中止")); }
  }
  EXPECT_FALSE(s.Stop());  // no run: the dialog may close

  for (const std::string& p : paths) site.Set(p, Answer::Page, "text of " + p);
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, paths), folder));
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); })) << "the second run never ended";
  EXPECT_EQ(run.rows.finishedRuns, 2);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(s.Tasks()[i].State, kTaskDone) << i;
    EXPECT_EQ(qt_test::ReadAll(File(i + 1)), "text of " + paths[i]) << i;
  }
}

// Workers of the test's own: each sends what the test scripts, then waits at a gate.
class ScriptedWorkers {
 public:
  // The body captures this, so the object must outlive its workers; the tests open the gate and
  // tick the workers out before they return. The stop token is ignored: only Open or the ten
  // second limit ends the wait.
  void Install(CChapterScheduler& s, std::function<void(const WorkerTag&, const ChapterRecordSender&)> script) {
    s.SetWorkerBody([this, script](const DownloadSlot&, std::stop_token, const WorkerTag& tag, const WorkerSettings&,
                                   const ChapterRecordSender& send) {
      script(tag, send);
      std::unique_lock lock(mutex_);
      // The predicate lets a worker that arrives after Open pass at once, as the sixth task's does
      // when it finally gets a slot.
      cv_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
    });
  }
  void Open() {
    {
      // The flag changes under the mutex; otherwise a worker that has just found it false could
      // miss the notification and sleep until its limit.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The code decides what the values mean: a final record has its result in Value1, a progress
// record the full size in Value1 and the bytes so far in Value2.
dl::DownloadNotify Record(int code, std::int64_t v1, std::int64_t v2 = 0) {
  dl::DownloadNotify n;
  n.Code = code;
  n.Value1 = v1;
  n.Value2 = v2;
  return n;
}

TEST_F(SchedulerTest, ASlotIsFreeOnlyOnceItsThreadWasJoined) {
  ScriptedWorkers workers;
  workers.Install(s, [](const WorkerTag& tag, const ChapterRecordSender& send) {
    send(tag, Record(dl::kNotifyFinal, kChapterComplete));  // the last record, thread still running
  });
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, {"/a", "/b", "/c", "/d", "/e", "/f"}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return s.Tasks()[4].State == kTaskDone; }));
  int more = 0;
  ASSERT_TRUE(run.TickUntil([&] { return ++more > 5; }));
  // The tasks have sent their last records, but their threads still wait at the gate. Freeing a
  // slot on the record alone would give it a new worker while the old one runs.
  EXPECT_EQ(s.BusySlots(), 5);
  EXPECT_EQ(s.Tasks()[5].State, kTaskWaiting);
  EXPECT_TRUE(s.Busy());
  workers.Open();
  ASSERT_TRUE(run.TickUntil([&] { return AllFinished(s); }));
  EXPECT_EQ(s.Tasks()[5].State, kTaskDone);
  EXPECT_EQ(run.rows.finishedRuns, 1);
}

TEST_F(SchedulerTest, RecordsOfAnotherTaskOrAttemptAreIgnored) {
  ScriptedWorkers workers;
  workers.Install(s, [](const WorkerTag&, const ChapterRecordSender&) {});
  ASSERT_TRUE(s.BeginRun(run.Tasks(site, {"/a", "/b"}), folder));
  ASSERT_TRUE(run.TickUntil([&] { return s.BusySlots() == 2; }));
  // Slot 0, task 0, first attempt. A record counts only if all three match, and each of the next
  // three calls differs in one of them.
  const WorkerTag current{0, 0, 1};
  s.OnDownloadProgress({0, 0, 2}, Record(dl::kNotifyFinal, 100));  // a later attempt's
  s.OnDownloadProgress({0, 1, 1}, Record(dl::kNotifyFinal, 100));  // another task's
  s.OnDownloadProgress({7, 0, 1}, Record(dl::kNotifyFinal, 100));  // no such slot
  EXPECT_EQ(s.Tasks()[0].State, kTaskActive);
  EXPECT_EQ(s.Tasks()[1].State, kTaskActive);
  EXPECT_TRUE(run.rows.status.empty());

  // The engine's own success leaves everything as it is; the completion ends the task.
  s.OnDownloadProgress(current, Record(dl::kNotifyFinal, dl::kDownloadDone));
  EXPECT_EQ(s.Tasks()[0].State, kTaskActive);
  EXPECT_TRUE(run.rows.status.empty());
  // Without a size the URL cell and the status show the bytes so far.
  s.OnDownloadProgress(current, Record(dl::kNotifyBodyStart, 0, 0));
  s.OnDownloadProgress(current, Record(dl::kNotifyProgress, 0, 1500));
  EXPECT_EQ(run.rows.Last(0), G(u8"已下载1.50 KB"));
  EXPECT_EQ(run.rows.urlText[0], G(u8"已下载1.50 KB"));
  // With a size above 21 MB the percentage still comes out right.
  s.OnDownloadProgress(current, Record(dl::kNotifyBodyStart, 40000000, 0));
  // 30000000 * 100 is 3000000000, past the signed 32-bit limit of 2147483647, so the product needs
  // the wider type to give 75.
  s.OnDownloadProgress(current, Record(dl::kNotifyProgress, 40000000, 30000000));
  EXPECT_EQ(run.rows.progress[0], 75);
  EXPECT_EQ(run.rows.Last(0), G(u8"75%(30000.00/40000.00KB)"));
  s.OnDownloadProgress(current, Record(dl::kNotifyFinal, kChapterComplete));
  EXPECT_EQ(s.Tasks()[0].State, kTaskDone);
  EXPECT_EQ(run.rows.progress.count(0), 0u);
  // After the last record, nothing of that worker counts.
  s.OnDownloadProgress(current, Record(dl::kNotifyFinal, 100));
  EXPECT_EQ(s.Tasks()[0].State, kTaskDone);
  workers.Open();
  // This waits for the slots and not for a final state, because task 1 never receives a final
  // record. Both workers must be gone before the local gate object is destroyed.
  ASSERT_TRUE(run.TickUntil([&] { return s.BusySlots() == 0; }));
}

// The retry count passed in already includes the failure being reported, so kMaxTries - 1 still
// announces a retry while kMaxTries says that the task was given up.
TEST(SchedulerStatus, TextOfEachRecord) {
  auto with = [](int code, std::int64_t v1, std::int64_t v2, std::string t1, std::string t2) {
    dl::DownloadNotify n = Record(code, v1, v2);
    n.Text1 = std::move(t1);
    n.Text2 = std::move(t2);
    return n;
  };
  struct Case {
    dl::DownloadNotify record;
    int retryCount;
    const char8_t* text;  // empty: the status cell keeps its text
  };
  // Lookup has the port in Value1. The connected, request and response records have it in Value2,
  // and there a Value1 of 1 adds the redirect mark to the connected and response texts.
  const Case cases[] = {
      {with(dl::kNotifyLookup, 80, 0, "example.org", ""), 0, u8"正在连接服务器: example.org (80)"},
      {with(dl::kNotifyConnected, 0, 8080, "example.org", "/b/1.htm"), 0,
       u8"连接服务器成功: example.org /b/1.htm (8080) "},
      {with(dl::kNotifyConnected, 1, 80, "example.org", "/b/1.htm"), 0,
       u8"连接服务器成功: example.org /b/1.htm (80) [重定向]"},
      {with(dl::kNotifyRequest, 0, 80, "GET /", "example.org"), 0, u8"发送请求信息：example.org (80)  .."},
      {with(dl::kNotifyResponse, 1, 80, "HTTP/1.1 200", "example.org"), 0, u8"成功返回请求：example.org (80) [重定向] .."},
      {Record(dl::kNotifyBodyStart, 0, 0), 0, u8"开始下载"},
      {Record(dl::kNotifyBodyStart, 5000, 0), 0, u8"开始下载"},
      {Record(dl::kNotifyProgress, 0, 1500), 0, u8"已下载1.50 KB"},
      {Record(dl::kNotifyProgress, 4000, 1000), 0, u8"25%(1.00/4.00KB)"},
      {Record(dl::kNotifyBodyDone, 0), 0, u8"下载成功"},
      {Record(dl::kNotifyFinal, dl::kDownloadDone), 0, u8""},
      {Record(dl::kNotifyFinal, kChapterComplete), 0, u8"下载成功"},
      {Record(dl::kNotifyFinal, dl::kDownloadUpToDate), 0, u8"未下载，文件相同"},
      {Record(dl::kNotifyFinal, dl::kDownloadCancelled), 0, u8"下载失败，用户中止"},
      {Record(dl::kNotifyFinal, dl::kDownloadNetworkFailed), 1, u8"下载失败，一般性错误，重试，代码：(100)"},
      {Record(dl::kNotifyFinal, 3), kMaxTries - 1, u8"下载失败，一般性错误，重试，代码：(3)"},
      {Record(dl::kNotifyFinal, 199), kMaxTries, u8"下载失败，一般性错误，多次重试无效！代码：(199)"},
      {Record(dl::kNotifyFinal, dl::kDownloadFailed), 0, u8"下载失败，严重错误，代码：(200)"},
      {Record(dl::kNotifyFinal, dl::kDownloadTooLarge), 0, u8"下载失败，严重错误，代码：(206)"},
      {Record(dl::kNotifyFtpCommand, 0), 0, u8""},
      {Record(dl::kNotifyFileOpened, 0), 0, u8""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CChapterScheduler::StatusText(c.record, c.retryCount), G(c.text))
        << "code " << c.record.Code << " value " << c.record.Value1;
  }
}

// The samples lie on both sides of a limit: 199 asks for a retry, while kDownloadFailed, shown as
// 200 in the text table, is final. A negative result is final too.
TEST(SchedulerStatus, FinalResultGivesStateAndColour) {
  struct Case {
    std::int64_t result;
    int state;
    std::uint32_t colour;
  } cases[] = {{kChapterComplete, kTaskDone, 0xFF0000},        {dl::kDownloadUpToDate, kTaskUnchanged, 0x696969},
               {dl::kDownloadCancelled, kTaskCancelled, 0x0A0ADC}, {3, kTaskRetry, 0x00FF00},
               {dl::kDownloadNetworkFailed, kTaskRetry, 0x00FF00}, {199, kTaskRetry, 0x00FF00},
               {dl::kDownloadFailed, kTaskFailed, 0x0000FF},       {dl::kDownloadNoSocket, kTaskFailed, 0x0000FF},
               {-1, kTaskFailed, 0x0000FF}};
  for (const Case& c : cases) {
    const CChapterScheduler::FinalOutcome o = CChapterScheduler::OutcomeOf(c.result);
    EXPECT_EQ(o.State, c.state) << c.result;
    EXPECT_EQ(o.Colour, c.colour) << c.result;
  }
}

// 5000000000000000000 * 100 exceeds even a signed 64-bit integer, so multiplying first would
// overflow; the expected 83 is 83.33 cut down. A total of zero or less gives 0, and results stay
// within 0 and 100: 200 of 100 gives 100, -1 of 100 gives 0.
TEST(SchedulerPercent, SixtyFourBitAndClamped) {
  struct Case {
    std::int64_t done, total;
    int percent;
  } cases[] = {{0, 0, 0},           {50, 100, 50},      {30000000, 40000000, 75},
               {5000000000000000000LL, 6000000000000000000LL, 83},
               {200, 100, 100},     {-1, 100, 0},       {1, -5, 0}};
  for (const Case& c : cases) EXPECT_EQ(CChapterScheduler::Percent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

}  // namespace
