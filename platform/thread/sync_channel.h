// The channel from workers to their owner's thread (a window's, or a command-line loop's).
//
// A worker's Send is a blocking call: the call runs on the owner's thread and Send returns
// when it has run. A Send made on the owner's thread runs the call directly. Post queues a
// call without waiting for it. After Detach (the owner is going away) every Send returns
// false at once without running its call, posted calls are dropped, and workers blocked in
// Send are released. While the owner's thread waits for a worker it uses
// WaitWhileHandlingSends, which keeps running the workers' calls.
//
// Plain C++: an owner with an event loop of its own (the framework's UI channel) learns of
// each queued call through Queued() and runs RunPending from its loop. Both sides hold the
// channel by shared_ptr; create it on the owner's thread. One channel serves one run: a new
// run takes a fresh one, so that a late call of an earlier run never reaches the next.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::thread {

class SyncChannel : public std::enable_shared_from_this<SyncChannel> {
 public:
  static std::shared_ptr<SyncChannel> Create();
  virtual ~SyncChannel() = default;
  SyncChannel(const SyncChannel&) = delete;
  SyncChannel& operator=(const SyncChannel&) = delete;

  // Runs call on the owner's thread and waits for it; false when the channel is detached
  // (the call did not run).
  bool Send(const std::function<void()>& call);
  // Queues call for the owner's thread without waiting; false (dropped) when detached.
  bool Post(std::function<void()> call);
  // Detaches the owner: sends return false from now on. Owner's thread.
  void Detach();
  bool IsDetached() const;

  // Owner's thread: runs pending calls until done() holds (true) or the time is up (false).
  // done() is checked after every call and whenever Wake is called.
  bool WaitWhileHandlingSends(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Any thread: asks a waiting owner to check its condition again.
  void Wake();

  // Runs the calls waiting now.
  void RunPending();
  // Runs one call, waiting up to limit for it to arrive; false when none came (owner's
  // thread). For a caller that looks at the window after each call. A call that throws
  // still releases its worker (its Send returns false) before the exception goes on.
  bool RunOne(std::chrono::milliseconds limit);
  // True while a call waits to be run.
  bool HasPending() const;

 protected:
  SyncChannel();
  // Told (on the worker's thread, no lock held) that a call was queued.
  virtual void Queued() {}

 private:
  enum class State { Queued, Running, Done, Failed, Dropped };
  struct Job {
    const std::function<void()>* call = nullptr;  // a send's, on its worker's stack
    std::function<void()> posted;                 // a post's own
    State state = State::Queued;
  };

  bool OnOwnerThread() const;
  // Tells a waiting owner and the event loop that a call was queued (no lock held).
  void Announce();
  void Finish(Job* job, State state);

  mutable std::mutex mutex_;
  std::condition_variable workerCv_;  // a send finished or was dropped
  std::condition_variable ownerCv_;   // a call arrived or Wake
  std::deque<Job*> pending_;
  bool detached_ = false;
  bool woken_ = false;
  std::thread::id ownerThread_;
};

}  // namespace plat::thread
