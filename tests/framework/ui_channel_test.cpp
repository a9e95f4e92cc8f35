// The synchronous channel from workers to the UI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <vector>

#include "framework/ui_channel.h"
#include "tests/framework/support/ui_test.h"

namespace {

using namespace std::chrono_literals;

TEST(UiChannelTest, WorkerSendRunsOnTheUiThreadAndReturnsAfterIt) {
  auto channel = fw::UiChannel::Create();
  const auto uiThread = std::this_thread::get_id();
  std::thread::id ranOn;
  int answer = 0;          // written by the UI call, read by the worker after Send
  int workerSaw = -1;
  std::atomic<bool> sent{false};
  bool result = false;
  std::thread worker([&] {
    result = channel->Send([&] {
      ranOn = std::this_thread::get_id();
      answer = 42;
    });
    workerSaw = answer;
    sent = true;
    channel->Wake();
  });
  EXPECT_TRUE(channel->WaitWhileHandlingSends([&] { return sent.load(); }, 10s));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn, uiThread);
  EXPECT_EQ(workerSaw, 42);
}

TEST(UiChannelTest, RunOneRunsASingleSendAtATime) {
  auto channel = fw::UiChannel::Create();
  EXPECT_FALSE(channel->RunOne(1ms)) << "nothing was sent";
  std::vector<int> order;
  std::vector<std::thread> workers;
  for (int i = 1; i <= 2; ++i)
    workers.emplace_back([&, i] { channel->Send([&, i] { order.push_back(i); }); });
  ASSERT_TRUE(channel->RunOne(10s));
  EXPECT_EQ(order.size(), 1u) << "the other send waits for the next call";
  ASSERT_TRUE(channel->RunOne(10s));
  EXPECT_EQ(order.size(), 2u);
  for (std::thread& w : workers) w.join();
  channel->Detach();
  EXPECT_FALSE(channel->RunOne(10s)) << "a detached channel returns at once";
}

TEST(UiChannelTest, TheEventLoopAlsoRunsSends) {
  auto channel = fw::UiChannel::Create();
  std::atomic<bool> done{false};
  int value = 0;
  std::thread worker([&] {
    channel->Send([&] { value = 7; });
    done = true;
  });
  EXPECT_TRUE(ui_test::WaitUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(value, 7);
}

TEST(UiChannelTest, SendOnTheUiThreadIsADirectCall) {
  auto channel = fw::UiChannel::Create();
  int calls = 0;
  EXPECT_TRUE(channel->Send([&] { ++calls; }));
  EXPECT_EQ(calls, 1);  // ran before Send returned, without an event loop
  // A send made from inside a send's call runs at once as well.
  EXPECT_TRUE(channel->Send([&] { EXPECT_TRUE(channel->Send([&] { ++calls; })); }));
  EXPECT_EQ(calls, 2);
}

TEST(UiChannelTest, AfterDetachSendsReturnAtOnceWithoutRunning) {
  auto channel = fw::UiChannel::Create();
  channel->Detach();
  int calls = 0;
  EXPECT_FALSE(channel->Send([&] { ++calls; }));
  bool workerResult = true;
  std::thread worker([&] { workerResult = channel->Send([&] { ++calls; }); });
  worker.join();  // would hang if the send waited for the UI thread
  EXPECT_FALSE(workerResult);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST(UiChannelTest, DetachReleasesAWorkerBlockedInSend) {
  auto channel = fw::UiChannel::Create();
  std::atomic<int> calls{0};
  std::atomic<bool> returned{false};
  bool result = true;
  std::thread worker([&] {
    result = channel->Send([&] { ++calls; });
    returned = true;
  });
  // Wait (without running it) until the worker's send is queued.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!channel->HasPending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(channel->HasPending());
  EXPECT_FALSE(returned.load());
  channel->Detach();
  worker.join();
  EXPECT_FALSE(result);
  QCoreApplication::processEvents();  // the queued wake-up finds nothing to run
  EXPECT_EQ(calls.load(), 0);
}

TEST(UiChannelTest, ACallThatDetachesTheWindowStillCompletesItsOwnSend) {
  auto channel = fw::UiChannel::Create();
  bool first = false, second = true;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    first = channel->Send([&] { channel->Detach(); });  // the window closes while handling it
    second = channel->Send([] {});
    done = true;
  });
  EXPECT_TRUE(ui_test::WaitUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

TEST(UiChannelTest, UiWaitingForWorkersKeepsHandlingTheirSends) {
  // Each worker sends many times and cannot end until every send has run: the UI thread,
  // waiting for them to end, must run the sends meanwhile.
  auto channel = fw::UiChannel::Create();
  constexpr int kWorkers = 4, kSends = 200;
  int total = 0;  // touched on the UI thread only
  std::atomic<int> ended{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kSends; ++i) channel->Send([&] { ++total; });
      ++ended;
      channel->Wake();
    });
  }
  EXPECT_TRUE(channel->WaitWhileHandlingSends([&] { return ended.load() == kWorkers; }, 30s));
  for (auto& t : workers) t.join();
  EXPECT_EQ(total, kWorkers * kSends);
}

TEST(UiChannelTest, WaitGivesUpAtItsLimit) {
  auto channel = fw::UiChannel::Create();
  EXPECT_FALSE(channel->WaitWhileHandlingSends([] { return false; }, 50ms));
}

}  // namespace
