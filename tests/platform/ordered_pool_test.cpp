#include "platform/thread/ordered_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <stop_token>
#include <thread>

using plat::thread::OrderedPool;

namespace {

void Nap(std::size_t item) { std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 500)); }

}  // namespace

TEST(OrderedPool, ResultsComeInItemOrderWithBoundedLookAhead) {
  for (unsigned threads : {0u, 1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t kItems = 300;
    std::atomic<std::size_t> taken{0}, farthest{0};
    std::atomic<int> calls[kItems] = {};
    const std::thread::id consumer = std::this_thread::get_id();
    std::atomic<bool> onConsumer{false};
    OrderedPool<std::size_t> pool(kItems, threads, [&](std::size_t i) {
      ++calls[i];
      if (std::this_thread::get_id() == consumer) onConsumer = true;
      std::size_t ahead = i - taken.load();
      for (std::size_t f = farthest.load(); ahead > f && !farthest.compare_exchange_weak(f, ahead);) {
      }
      Nap(i);
      return i * i;
    });
    for (std::size_t i = 0; i < kItems; ++i) {
      std::optional<std::size_t> r = pool.Next();
      ASSERT_TRUE(r.has_value()) << i;
      EXPECT_EQ(*r, i * i);
      taken = i + 1;
    }
    EXPECT_FALSE(pool.Next().has_value()) << "nothing after the last item";
    for (auto& c : calls) EXPECT_EQ(c.load(), 1);
    // One thread works inside Next; more never run further ahead than twice their number.
    EXPECT_EQ(onConsumer.load(), threads == 1);
    if (threads > 1) {
      EXPECT_LE(farthest.load(), 2u * threads);
    }
  }
}

TEST(OrderedPool, ARequestedStopAndDestructionEndItPromptly) {
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::stop_source run;
    std::atomic<int> begun{0};
    auto start = std::chrono::steady_clock::now();
    {
      OrderedPool<int> pool(100000, threads, [&](std::size_t i) {
        ++begun;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return static_cast<int>(i);
      }, run.get_token());
      for (int i = 0; i < 10; ++i) ASSERT_EQ(pool.Next(), i);
      run.request_stop();
      // What was begun before the stop is still handed out, in order; then nothing.
      int next = 10;
      while (auto r = pool.Next()) EXPECT_EQ(*r, next++);
      EXPECT_LE(next, 10 + 2 * static_cast<int>(threads) + 1);
    }
    EXPECT_LT(begun.load(), 10 + 3 * static_cast<int>(threads) + 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // A pool left in the middle joins its threads (each finishes the item it is on).
  std::atomic<int> finished{0};
  {
    OrderedPool<int> pool(1000, 4, [&](std::size_t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ++finished;
      return 0;
    });
    ASSERT_TRUE(pool.Next().has_value());
  }
  EXPECT_LE(finished.load(), 1 + 2 * 4);
}

TEST(OrderedPool, AnyCountOfItemsOnAnyCountOfThreadsLeftAtAnyPoint) {
  // More threads than items, no items, and pools left after any number of results: each hands
  // out its items in order and joins its threads, also those asleep waiting for the ring to
  // have room and those that never got an item.
  struct Case {
    std::size_t items;
    unsigned threads;
  };
  for (Case c : {Case{0, 8}, Case{1, 8}, Case{3, 8}, Case{17, 2}, Case{64, 3}, Case{200, 16}}) {
    for (std::size_t taken = 0; taken <= c.items; taken += c.items / 7 + 1) {
      SCOPED_TRACE(testing::Message() << c.items << " items, " << c.threads << " threads, " << taken << " taken");
      std::atomic<std::size_t> begun{0};
      OrderedPool<std::size_t> pool(c.items, c.threads, [&](std::size_t i) {
        ++begun;
        if (i % 5 == 0) std::this_thread::yield();
        return i + 1;
      });
      for (std::size_t i = 0; i < taken && i < c.items; ++i) ASSERT_EQ(pool.Next(), i + 1);
      if (taken >= c.items) {
        EXPECT_FALSE(pool.Next().has_value());
      }
      pool.Stop();
      EXPECT_FALSE(pool.Next().has_value()) << "nothing after Stop";
      // No thread begins an item further than a ring (twice the threads) ahead of the consumer.
      EXPECT_LE(begun.load(), std::min<std::size_t>(c.items, taken + 2 * c.threads));
    }
  }
}

TEST(OrderedPool, AnExceptionComesOutAtItsItem) {
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    OrderedPool<int> pool(20, threads, [](std::size_t i) {
      if (i == 5) throw std::runtime_error("item 5");
      return static_cast<int>(i);
    });
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pool.Next(), i);
    EXPECT_THROW(pool.Next(), std::runtime_error);
  }
  EXPECT_GE(plat::thread::UsableCores(), 1u);
}
