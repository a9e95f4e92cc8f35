/*
 * Runs one body at a time on a thread of its own and reports its end to the owner through ended_
 * and the channel. Start refuses while the previous worker is still at work; Shutdown requests the
 * stop, serves the worker's calls, detaches the channel and then joins.
 */
#include "platform/thread/worker_host.h"

namespace plat::thread {

WorkerHost::~WorkerHost() { Shutdown(std::chrono::milliseconds::max()); }

bool WorkerHost::Start(std::shared_ptr<SyncChannel> channel, Body body, Body ended) {
  if (!Reap()) return false;
  run_.channel = std::move(channel);
  stop_ = std::stop_source();
  run_.stop = stop_.get_token();
  // Reset before the thread exists, or a quick worker's true could be overwritten.
  ended_.store(false);
  thread_ = std::thread([this, run = run_, body = std::move(body), ended = std::move(ended)] {
    body(run);
    ended_.store(true);
    if (ended) ended(run);
    run.channel->Wake();
  });
  return true;
}

void WorkerHost::Stop() {
  stop_.request_stop();
}

bool WorkerHost::Reap() {
  if (!thread_.joinable()) return true;
  if (!ended_.load()) return false;
  thread_.join();
  return true;
}

bool WorkerHost::Shutdown(std::chrono::milliseconds limit) {
  if (!thread_.joinable()) return true;
  Stop();
  // A limit too large for the clock waits for ever.
  const auto most = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24 * 365));
  // The cap keeps the deadline, now plus limit, from overflowing when the destructor passes
  // milliseconds::max().
  const bool inTime = limit.count() > 0
                          ? run_.channel->WaitWhileHandlingSends([this] { return ended_.load(); }, std::min(limit, most))
                          : ended_.load();
  // Detached before the join, since a worker blocked in Send would otherwise wait for this thread
  // while this thread waits for it.
  run_.channel->Detach();
  thread_.join();
  return inTime;
}

}  // namespace plat::thread
