#include "platform/thread/sync_channel.h"

#include <vector>

namespace plat::thread {

std::shared_ptr<SyncChannel> SyncChannel::Create() { return std::shared_ptr<SyncChannel>(new SyncChannel); }

SyncChannel::SyncChannel() : ownerThread_(std::this_thread::get_id()) {}

bool SyncChannel::OnOwnerThread() const { return std::this_thread::get_id() == ownerThread_; }

void SyncChannel::Announce() {
  ownerCv_.notify_all();
  Queued();
}

bool SyncChannel::Send(const std::function<void()>& call) {
  if (OnOwnerThread()) {
    if (IsDetached()) return false;
    call();
    return true;
  }
  Job job;
  job.call = &call;
  {
    std::lock_guard lock(mutex_);
    if (detached_) return false;
    pending_.push_back(&job);
  }
  Announce();
  std::unique_lock lock(mutex_);
  workerCv_.wait(lock, [&] { return job.state == State::Done || job.state == State::Failed || job.state == State::Dropped; });
  return job.state == State::Done;
}

bool SyncChannel::Post(std::function<void()> call) {
  auto* job = new Job;
  job->posted = std::move(call);
  {
    std::lock_guard lock(mutex_);
    if (detached_) {
      delete job;
      return false;
    }
    pending_.push_back(job);
  }
  Announce();
  return true;
}

void SyncChannel::Finish(Job* job, State state) {
  if (!job->call) {
    delete job;  // a post: nobody waits for it
    return;
  }
  {
    std::lock_guard lock(mutex_);
    job->state = state;
  }
  workerCv_.notify_all();
}

void SyncChannel::RunPending() {
  while (RunOne(std::chrono::milliseconds(0))) {
  }
}

bool SyncChannel::RunOne(std::chrono::milliseconds limit) {
  Job* job = nullptr;
  {
    std::unique_lock lock(mutex_);
    ownerCv_.wait_for(lock, limit, [&] { return detached_ || !pending_.empty(); });
    if (detached_ || pending_.empty()) return false;
    job = pending_.front();
    pending_.pop_front();
    job->state = State::Running;
  }
  // No lock is held across the call; a send's job lives on its worker's stack until it is
  // finished, so it is finished on every way out.
  try {
    if (job->call) (*job->call)();
    else job->posted();
  } catch (...) {
    Finish(job, State::Failed);
    throw;
  }
  Finish(job, State::Done);
  return true;
}

void SyncChannel::Detach() {
  // Sorted under the lock: a dropped send's job lives on its worker's stack, and the worker
  // may return from Send as soon as the lock is released, so it is not read after that.
  std::vector<Job*> posts;
  {
    std::lock_guard lock(mutex_);
    detached_ = true;
    for (Job* job : pending_) {
      if (job->call) job->state = State::Dropped;
      else posts.push_back(job);
    }
    pending_.clear();
  }
  for (Job* job : posts) delete job;
  workerCv_.notify_all();
  ownerCv_.notify_all();
}

bool SyncChannel::IsDetached() const {
  std::lock_guard lock(mutex_);
  return detached_;
}

bool SyncChannel::HasPending() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

void SyncChannel::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  ownerCv_.notify_all();
}

bool SyncChannel::WaitWhileHandlingSends(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    RunPending();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // The condition may change without a Wake (a thread ending), so look again now and then.
    const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    ownerCv_.wait_until(lock, slice, [&] { return woken_ || (!pending_.empty() && !detached_); });
    woken_ = false;
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      RunPending();
      return done();
    }
  }
}

}  // namespace plat::thread
