// The synchronous channel from workers to the UI thread.
//
// A worker's Send is a blocking queued call: the call runs on the UI thread and Send
// returns when it has run. A Send made on the UI thread runs the call directly. After
// Detach (the window is going away) every Send returns false at once without running its
// call, and workers blocked in Send are released. While the UI thread waits for a worker
// it uses WaitWhileHandlingSends, which keeps running the workers' calls.
//
// Both sides hold the channel by shared_ptr; create it on the UI thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fw {

class UiChannel : public std::enable_shared_from_this<UiChannel> {
 public:
  static std::shared_ptr<UiChannel> Create();

  // Runs call on the UI thread and waits for it; false when the channel is detached.
  bool Send(const std::function<void()>& call);
  // Detaches the window: sends return false from now on. UI thread.
  void Detach();
  bool IsDetached() const;

  // UI thread: runs pending sends until done() holds (true) or the time is up (false).
  // done() is checked after every call and whenever Wake is called.
  bool WaitWhileHandlingSends(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Any thread: asks a waiting UI thread to check its condition again.
  void Wake();

  // Runs the sends waiting now (the UI thread's event loop does this by itself).
  void RunPending();
  // Runs one send, waiting up to limit for it to arrive; false when none came (UI thread).
  // For a caller that looks at the window after each call.
  bool RunOne(std::chrono::milliseconds limit);
  // True while a worker's send waits to be run.
  bool HasPending() const;

 private:
  UiChannel() = default;

  enum class State { Queued, Running, Done, Dropped };
  struct Job {
    const std::function<void()>* call;
    State state = State::Queued;
  };

  bool OnUiThread() const;

  mutable std::mutex mutex_;
  std::condition_variable workerCv_;  // a job finished or was dropped
  std::condition_variable uiCv_;      // a job arrived or Wake
  std::deque<Job*> pending_;
  bool detached_ = false;
  bool woken_ = false;
  std::thread::id uiThread_;
};

}  // namespace fw
