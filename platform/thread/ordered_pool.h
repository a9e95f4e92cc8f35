// OrderedPool: the work on items 0..count-1 spread over a pool of threads, the results handed
// to one consumer in item order. Items are independent; the consumer keeps whatever must
// happen in order (an archive written entry by entry, progress records).
//
//   plat::thread::OrderedPool<Chapter> pool(n, 0, [&](std::size_t i) { return Prepare(i); }, &run);
//   while (auto c = pool.Next()) Place(*c);
//
// threads 0 means as many as the cores this process may run on; 1 does the work on the
// consumer's thread inside Next (no thread is started). At most 2 x threads items are done
// ahead of the consumer, so memory stays bounded. A cleared run flag stops the threads from
// beginning items; destroying the pool (or Stop) lets each thread finish its item and joins
// them. An exception thrown by the work comes out of Next for that item.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace plat::thread {

// The cores this process may run on (its CPU affinity), at least 1.
unsigned UsableCores();

template <class Result>
class OrderedPool {
 public:
  using Work = std::function<Result(std::size_t)>;

  OrderedPool(std::size_t count, unsigned threads, Work work, const std::atomic<int>* run = nullptr)
      : count_(count), work_(std::move(work)), run_(run) {
    if (threads == 0) threads = UsableCores();
    if (threads > count) threads = static_cast<unsigned>(count);
    if (threads <= 1) return;  // done inline by Next
    ahead_ = 2 * static_cast<std::size_t>(threads);
    threads_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { Loop(); });
  }
  ~OrderedPool() { Stop(); }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // The result of the next item in order (waiting for it); nullopt after the last item, after
  // Stop, or when the run flag was cleared before the item was begun.
  std::optional<Result> Next() {
    if (threads_.empty()) {
      if (stopped_ || next_ >= count_ || !Running()) return std::nullopt;
      return work_(next_++);
    }
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (next_ >= count_) return std::nullopt;
      if (!done_.empty() && done_.front().ready) break;
      if (stopped_ || (!Running() && claimed_ == next_)) return std::nullopt;
      ready_.wait(lock);
    }
    Slot slot = std::move(done_.front());
    done_.pop_front();
    ++next_;
    room_.notify_all();
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(slot.result);
  }

  // Begins no more items and joins the threads (each finishes the item it is on).
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopped_ = true;
    }
    room_.notify_all();
    ready_.notify_all();
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  struct Slot {
    bool ready = false;
    std::optional<Result> result;
    std::exception_ptr error;
  };

  bool Running() const { return run_ == nullptr || run_->load() != 0; }

  void Loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      room_.wait(lock, [&] { return stopped_ || claimed_ >= count_ || !Running() || claimed_ < next_ + ahead_; });
      if (stopped_ || claimed_ >= count_ || !Running()) {
        ready_.notify_all();  // the consumer may be waiting for an item nobody will begin
        return;
      }
      const std::size_t item = claimed_++;
      done_.emplace_back();
      lock.unlock();
      Slot slot;
      try {
        slot.result.emplace(work_(item));
      } catch (...) {
        slot.error = std::current_exception();
      }
      slot.ready = true;
      lock.lock();
      done_[item - next_] = std::move(slot);
      ready_.notify_all();
    }
  }

  const std::size_t count_;
  const Work work_;
  const std::atomic<int>* run_;
  std::size_t ahead_ = 0;
  std::mutex mu_;
  std::condition_variable ready_, room_;  // an item is done; there is room to begin one
  std::deque<Slot> done_;                 // items next_ .. claimed_-1
  std::size_t next_ = 0, claimed_ = 0;
  bool stopped_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace plat::thread
