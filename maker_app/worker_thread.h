// A job's worker thread as the main window keeps it: it can tell whether the worker still
// runs long after it was started, and it is joined when it is destroyed.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class CWorkerThread {
 public:
  // Starts job on a new thread; ended (if any) runs on the worker after job has returned,
  // when IsRunning() already reads false (to wake a waiting UI thread).
  CWorkerThread(std::function<void()> job, std::function<void()> ended = {});
  // Joins the worker: whoever destroys it must first have made it stop.
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  bool IsRunning() const { return running_.load(); }

 private:
  std::atomic<bool> running_{true};
  std::thread thread_;
};
