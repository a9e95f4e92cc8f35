#include "framework/ui_channel.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace fw {

std::shared_ptr<UiChannel> UiChannel::Create() {
  std::shared_ptr<UiChannel> channel(new UiChannel);
  channel->uiThread_ = std::this_thread::get_id();
  return channel;
}

bool UiChannel::OnUiThread() const { return std::this_thread::get_id() == uiThread_; }

bool UiChannel::Send(const std::function<void()>& call) {
  if (OnUiThread()) {
    if (IsDetached()) return false;
    call();
    return true;
  }
  Job job{&call};
  {
    std::lock_guard lock(mutex_);
    if (detached_) return false;
    pending_.push_back(&job);
  }
  uiCv_.notify_all();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    std::weak_ptr<UiChannel> weak = weak_from_this();
    QMetaObject::invokeMethod(
        app, [weak] {
          if (auto self = weak.lock()) self->RunPending();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock lock(mutex_);
  workerCv_.wait(lock, [&] { return job.state == State::Done || job.state == State::Dropped; });
  return job.state == State::Done;
}

void UiChannel::RunPending() {
  while (RunOne(std::chrono::milliseconds(0))) {
  }
}

bool UiChannel::RunOne(std::chrono::milliseconds limit) {
  Job* job = nullptr;
  {
    std::unique_lock lock(mutex_);
    uiCv_.wait_for(lock, limit, [&] { return detached_ || !pending_.empty(); });
    if (detached_ || pending_.empty()) return false;
    job = pending_.front();
    pending_.pop_front();
    job->state = State::Running;
  }
  // No lock is held across the call; the job lives on its worker's stack until Done.
  (*job->call)();
  {
    std::lock_guard lock(mutex_);
    job->state = State::Done;
  }
  workerCv_.notify_all();
  return true;
}

void UiChannel::Detach() {
  {
    std::lock_guard lock(mutex_);
    detached_ = true;
    for (Job* job : pending_) job->state = State::Dropped;
    pending_.clear();
  }
  workerCv_.notify_all();
  uiCv_.notify_all();
}

bool UiChannel::IsDetached() const {
  std::lock_guard lock(mutex_);
  return detached_;
}

bool UiChannel::HasPending() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

void UiChannel::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  uiCv_.notify_all();
}

bool UiChannel::WaitWhileHandlingSends(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    RunPending();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    // The condition may change without a Wake (a thread ending), so look again now and then.
    const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    uiCv_.wait_until(lock, slice, [&] { return woken_ || (!pending_.empty() && !detached_); });
    woken_ = false;
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.unlock();
      RunPending();
      return done();
    }
  }
}

}  // namespace fw
