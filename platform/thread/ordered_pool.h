// OrderedPool: the work on items 0..count-1 spread over a pool of threads, the results handed
// to one consumer in item order. Items are independent; the consumer keeps whatever must
// happen in order (an archive written entry by entry, progress records).
//
//   plat::thread::OrderedPool<Chapter> pool(n, 0, [&](std::size_t i) { return Prepare(i); }, stop);
//   while (auto c = pool.Next()) Place(*c);
//
// threads 0 means as many as the cores this process may run on; 1 does the work on the
// consumer's thread inside Next (no thread is started), as does a pool whose threads could
// not be started. At most 2 x threads items are done
// ahead of the consumer, so memory stays bounded. A requested stop keeps the threads from
// beginning items; destroying the pool (or Stop) lets each thread finish its item and joins
// them. An exception thrown by the work comes out of Next for that item.
//
// The hand-over takes no lock. Item k lives in slot k mod 2 x threads of a ring; the slot's
// state word says which item it is free for and whether that item is done. A thread claims
// two items at a time from a counter, waits (if it must) until an item's slot is free,
// works and publishes; the consumer waits for the slot of the next item, takes the result
// and frees the slot for the item a ring further on. Nobody sleeps while there is work for
// it, and a wake-up goes only to the one waiting for that slot: no lock is held while
// waking, and no thread wakes the others for nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace plat::thread {

// The cores this process may run on (its CPU affinity), at least 1.
unsigned UsableCores();

template <class Result>
class OrderedPool {
 public:
  using Work = std::function<Result(std::size_t)>;

  OrderedPool(std::size_t count, unsigned threads, Work work, std::stop_token stop = {})
      : count_(count), work_(std::move(work)), stop_(std::move(stop)) {
    if (threads == 0) threads = UsableCores();
    if (threads > count) threads = static_cast<unsigned>(count);
    if (threads <= 1) return;  // done inline by Next
    ring_ = 2 * static_cast<std::size_t>(threads);
    slots_ = std::make_unique<Slot[]>(ring_);
    for (std::size_t s = 0; s < ring_; ++s) slots_[s].state.store(Tag(s, false), std::memory_order_relaxed);
    try {
      threads_.reserve(threads);
      for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Loop(); });
    } catch (...) {
      // No more threads to be had: the ones that started do every item (they claim them from
      // one counter, and the ring only bounds how far ahead they go); with none, Next does
      // the work itself.
    }
  }
  ~OrderedPool() { Stop(); }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // The result of the next item in order (waiting for it); nullopt after the last item, after
  // Stop, or when the stop was requested before the item was begun.
  std::optional<Result> Next() {
    if (ended_ || next_ >= count_ || stopped_.load(std::memory_order_relaxed)) return std::nullopt;
    if (threads_.empty()) {
      if (!Running()) return std::nullopt;
      return work_(next_++);
    }
    Slot& slot = slots_[next_ % ring_];
    const std::uint32_t done = Tag(next_, true);
    // Its thread is at work on it or about to be: the slot was freed for it when the item a
    // ring back was taken, and every thread claims its next item as soon as it is free.
    WaitFor(slot, done, false);
    std::optional<Result> result = std::move(slot.result);
    std::exception_ptr error = std::move(slot.error);
    const bool skipped = slot.skipped;
    slot.result.reset();
    slot.error = nullptr;
    slot.skipped = false;
    Publish(slot, Tag(next_ + ring_, false));
    ++next_;
    if (skipped) {
      ended_ = true;
      return std::nullopt;
    }
    if (error) std::rethrow_exception(error);
    return result;
  }

  // Begins no more items and joins the threads (each finishes the item it is on).
  void Stop() {
    if (threads_.empty()) {
      stopped_ = true;
      return;
    }
    if (!stopped_.exchange(true)) {
      // A changed state word wakes whoever waits on a slot, also one about to fall asleep.
      for (std::size_t s = 0; s < ring_; ++s) {
        slots_[s].state.fetch_or(kStopBit);
        slots_[s].state.notify_all();
      }
    }
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  // The state word: bit 0 says "done" (else "free for"), the bits above it count the item
  // (modulo 2^30; a ring holds far fewer), and the top bit marks the stop.
  static constexpr std::uint32_t kStopBit = 0x80000000u;
  static std::uint32_t Tag(std::size_t item, bool done) {
    return static_cast<std::uint32_t>(((item << 1) | (done ? 1u : 0u)) & ~std::size_t{kStopBit});
  }

  struct alignas(64) Slot {
    std::atomic<std::uint32_t> state{0};
    std::atomic<std::uint32_t> sleepers{0};  // threads asleep (or about to be) on state
    bool skipped = false;  // claimed after the stop was requested: never done
    std::optional<Result> result;
    std::exception_ptr error;
  };

  bool Running() const { return !stop_.stop_requested(); }

  // Waits until the slot's state is want; false when the pool was stopped first (a stoppable
  // wait: the threads'; the consumer's is never stopped, it is the one who stops).
  bool WaitFor(Slot& slot, std::uint32_t want, bool stoppable) {
    for (;;) {
      const std::uint32_t v = slot.state.load(std::memory_order_acquire);
      if ((v & ~kStopBit) == want) return !(stoppable && stopped_.load());
      if (stoppable && stopped_.load()) return false;
      // Counted before the state is read again (both sequentially consistent): a publisher
      // either sees the sleeper and wakes it or has changed the state before it is read.
      slot.sleepers.fetch_add(1);
      if (slot.state.load() == v) slot.state.wait(v);
      slot.sleepers.fetch_sub(1);
    }
  }

  // A new state for the slot; a wake-up only when somebody sleeps on it.
  void Publish(Slot& slot, std::uint32_t state) {
    slot.state.store(state);
    if (slot.sleepers.load() != 0) slot.state.notify_all();
  }

  void Loop() {
    for (;;) {
      if (stopped_.load()) return;
      // Items are claimed two at a time: a thread that had to wait for room is woken once
      // for both (the second item's slot is freed right after the first's), which halves
      // the wake-ups while the consumer is the slower side. Two per thread is what the
      // ring holds, so every thread still has work when the threads are the slower side.
      const std::size_t first = claimed_.fetch_add(kClaim);
      if (first >= count_) return;
      for (std::size_t item = first; item < first + kClaim && item < count_; ++item) {
        Slot& slot = slots_[item % ring_];
        if (!WaitFor(slot, Tag(item, false), true)) return;
        if (Running()) {
          try {
            slot.result.emplace(work_(item));
          } catch (...) {
            slot.error = std::current_exception();
          }
        } else {
          slot.skipped = true;  // the consumer ends at this item
        }
        Publish(slot, Tag(item, true));
      }
    }
  }

  static constexpr std::size_t kClaim = 2;

  const std::size_t count_;
  const Work work_;
  const std::stop_token stop_;
  std::size_t ring_ = 0;
  std::unique_ptr<Slot[]> slots_;
  alignas(64) std::atomic<std::size_t> claimed_{0};  // the next item a thread may claim
  alignas(64) std::size_t next_ = 0;                 // the consumer's next item
  bool ended_ = false;                               // the consumer met an item never begun
  std::atomic<bool> stopped_{false};
  std::vector<std::thread> threads_;
};

}  // namespace plat::thread
