// The worker host and the plain channel from workers to their owner's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/thread/sync_channel.h"
#include "platform/thread/worker_host.h"

namespace {

using namespace std::chrono_literals;
using plat::thread::SyncChannel;
using plat::thread::WorkerHost;
using plat::thread::WorkerRun;

// Waits (handling the channel's calls) until cond holds; false after 10 s.
bool HandleUntil(SyncChannel& channel, const std::function<bool()>& cond) {
  return channel.WaitWhileHandlingSends(cond, 10s);
}

TEST(WorkerHostTest, EndedHookPostsTheOutcomeAndTheOwnerStartsTheNextRunAtOnce) {
  // A run of tries, each handled by the owner when the previous worker has ended: the
  // next Start must never be refused because the last thread had not ended yet.
  WorkerHost host;
  auto channel = SyncChannel::Create();
  std::vector<int> outcomes;  // owner's thread only
  std::function<void(int)> startTry = [&](int n) {
    auto result = std::make_shared<int>(0);
    ASSERT_TRUE(host.Start(
        channel, [result, n](const WorkerRun&) { *result = n * 10; },
        [result, &outcomes, &startTry, n](const WorkerRun& run) {
          run.channel->Post([result, &outcomes, &startTry, n] {
            outcomes.push_back(*result);
            if (n < 5) startTry(n + 1);
          });
        }));
  };
  startTry(1);
  ASSERT_TRUE(HandleUntil(*channel, [&] { return outcomes.size() == 5 && !host.IsRunning(); }));
  EXPECT_EQ(outcomes, (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(host.Reap());
  EXPECT_FALSE(host.HasThread());
}

TEST(WorkerHostTest, StopRequestsTheRunsStopAndASecondStartWaitsForTheWorker) {
  WorkerHost host;
  auto channel = SyncChannel::Create();
  std::atomic<bool> sawStop{false};
  ASSERT_TRUE(host.Start(channel, [&](const WorkerRun& run) {
    while (run.Running()) std::this_thread::sleep_for(1ms);
    sawStop = true;
  }));
  EXPECT_TRUE(host.IsRunning());
  EXPECT_FALSE(host.Start(channel, [](const WorkerRun&) {})) << "one worker at a time";
  EXPECT_FALSE(host.Reap()) << "a working thread is not joined";
  host.Stop();
  ASSERT_TRUE(HandleUntil(*channel, [&] { return !host.IsRunning(); }));
  EXPECT_TRUE(sawStop.load());
  // The ended worker is joined by the next start, which gets a fresh stop.
  std::atomic<int> flag{-1};
  ASSERT_TRUE(host.Start(channel, [&](const WorkerRun& run) { flag = run.stop.stop_requested() ? 0 : 1; }));
  ASSERT_TRUE(HandleUntil(*channel, [&] { return !host.IsRunning(); }));
  EXPECT_EQ(flag.load(), 1);
}

TEST(WorkerHostTest, ShutdownKeepsHandlingSendsUntilTheWorkerEnds) {
  // The worker cannot see its stop before its sends have run: an owner that joined without
  // handling them would wait for ever.
  auto channel = SyncChannel::Create();
  int handled = 0;  // owner's thread only
  {
    WorkerHost host;
    ASSERT_TRUE(host.Start(channel, [&](const WorkerRun& run) {
      for (int i = 0; i < 50; ++i) run.channel->Send([&] { ++handled; });
    }));
    EXPECT_TRUE(host.Shutdown(30s));
    EXPECT_FALSE(host.HasThread());
  }
  EXPECT_EQ(handled, 50);
  EXPECT_TRUE(channel->IsDetached());
}

TEST(WorkerHostTest, ShutdownWithoutWaitingRunsNoneOfTheWorkersCalls) {
  // An owner that is going away releases a worker blocked in a send without running the
  // call (it would reach a half-destroyed window).
  auto channel = SyncChannel::Create();
  std::atomic<bool> queued{false};
  bool ran = false, sendResult = true;
  WorkerHost host;
  ASSERT_TRUE(host.Start(channel, [&](const WorkerRun& run) {
    queued = true;
    sendResult = run.channel->Send([&] { ran = true; });
  }));
  while (!channel->HasPending()) std::this_thread::yield();
  EXPECT_FALSE(host.Shutdown(0ms)) << "the worker was still in its send";
  EXPECT_FALSE(host.HasThread());
  EXPECT_FALSE(ran);
  EXPECT_FALSE(sendResult);
}

TEST(SyncChannelTest, PostsAndSendsRunInOrderAndPostsAfterDetachAreDropped) {
  auto channel = SyncChannel::Create();
  std::vector<int> order;
  std::thread worker([&] {
    channel->Post([&] { order.push_back(1); });
    channel->Send([&] { order.push_back(2); });  // returns once both have run
    channel->Post([&] { order.push_back(3); });
  });
  ASSERT_TRUE(HandleUntil(*channel, [&] { return order.size() == 3; }));
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(channel->Post([&] { order.push_back(4); }));
  channel->Detach();  // a posted call still queued goes with the owner
  EXPECT_FALSE(channel->Post([&] { order.push_back(5); }));
  channel->RunPending();
  EXPECT_EQ(order.size(), 3u);
}

TEST(SyncChannelTest, DetachReleasesAWaitingSenderAndLeavesItsCallAlone) {
  // The dropped send's job is on its worker's stack, which the worker reuses for its next
  // send as soon as it is released: the owner must not read the job after that (under
  // ThreadSanitizer that read is reported against the next send).
  for (int round = 0; round < 20; ++round) {
    auto channel = SyncChannel::Create();
    std::atomic<bool> ran{false};
    std::atomic<int> first{-1}, second{-1};
    std::thread worker([&] {
      first = channel->Send([&] { ran = true; }) ? 1 : 0;
      second = channel->Send([&] { ran = true; }) ? 1 : 0;
    });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!channel->HasPending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(channel->HasPending()) << "the worker's send never arrived (round " << round << ")";
    channel->Detach();
    worker.join();
    EXPECT_EQ(first.load(), 0) << "a send dropped by Detach reported success (round " << round << ")";
    EXPECT_EQ(second.load(), 0) << "a send after Detach reported success (round " << round << ")";
    EXPECT_FALSE(ran.load()) << "a dropped call ran (round " << round << ")";
  }
}

TEST(SyncChannelTest, ACallThatThrowsReleasesItsWorker) {
  auto channel = SyncChannel::Create();
  std::atomic<int> result{-1};
  std::thread worker([&] { result = channel->Send([] { throw std::runtime_error("handler failed"); }) ? 1 : 0; });
  EXPECT_THROW(channel->RunOne(10s), std::runtime_error);
  worker.join();  // hung here when the throwing call was never marked as finished
  EXPECT_EQ(result.load(), 0) << "the call did not complete";
  // The channel goes on working.
  int value = 0;
  std::thread next([&] { channel->Send([&] { value = 5; }); });
  EXPECT_TRUE(channel->RunOne(10s));
  next.join();
  EXPECT_EQ(value, 5);
}

}  // namespace
