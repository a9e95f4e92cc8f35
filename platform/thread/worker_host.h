// One worker thread and what its owner needs to steer it: the stop that the worker
// watches, the channel it reports through, and a hook that runs when its work has ended.
//
// The owner (a window, a scheduler's slot, a command-line loop) starts a run on its own
// thread, may stop it from any thread, and joins the thread before it goes: the destructor
// stops the run, keeps handling the run's calls while the worker ends, then joins.
// Plain C++; the framework's UI channel is the channel a window gives it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "platform/thread/sync_channel.h"

namespace plat::thread {

// What a worker gets for its run. The worker holds its own references, so both outlive an
// owner that detached early (the stop's state is shared by the host's source and the token).
struct WorkerRun {
  std::shared_ptr<SyncChannel> channel;  // to the owner's thread
  std::stop_token stop;                  // requested by the owner's Stop

  // True from the run's start until its stop was requested (false before any start).
  bool Running() const { return stop.stop_possible() && !stop.stop_requested(); }
};

class WorkerHost {
 public:
  WorkerHost() = default;
  // Stops the run and joins the worker (see Shutdown), however long it takes.
  ~WorkerHost();
  WorkerHost(const WorkerHost&) = delete;
  WorkerHost& operator=(const WorkerHost&) = delete;

  // Owner's thread. Starts body on a new thread for a run reporting through channel (a
  // fresh one for each run) with a stop of its own, not requested. When body has returned,
  // the worker is marked ended, ended (if any) runs on the worker's thread (to post the outcome to the
  // owner, who may then start the next run at once), and a waiting owner is woken.
  // An ended worker is joined first; false (nothing started) while one still works.
  using Body = std::function<void(const WorkerRun&)>;
  bool Start(std::shared_ptr<SyncChannel> channel, Body body, Body ended = {});
  // Any thread: requests the current run's stop.
  void Stop();
  // True from Start until body has returned.
  bool IsRunning() const { return thread_.joinable() && !ended_.load(); }
  // True while a thread is there that has not been joined.
  bool HasThread() const { return thread_.joinable(); }
  // Owner's thread: joins the worker if it has ended; true when no thread is left.
  bool Reap();
  // Owner's thread: stops the run and handles the run's calls until the worker has ended or
  // limit has passed; then detaches the channel (a worker blocked in a send is released)
  // and joins. A zero limit runs none of the run's calls (an owner that is going away).
  // True when the worker ended within limit.
  bool Shutdown(std::chrono::milliseconds limit);

  // The current (or last) run; empty before the first Start.
  const WorkerRun& Run() const { return run_; }

 private:
  std::thread thread_;
  std::atomic<bool> ended_{false};
  std::stop_source stop_{std::nostopstate};  // the current run's
  WorkerRun run_;
};

}  // namespace plat::thread
