/*
 * Runs the job, clears the running flag and then calls ended, all on the thread the destructor
 * joins.
 */
#include "maker_app/worker_thread.h"

CWorkerThread::CWorkerThread(std::function<void()> job, std::function<void()> ended)
    : thread_([this, job = std::move(job), ended = std::move(ended)] {
        job();
        running_.store(false);
        if (ended) ended();
      }) {}

CWorkerThread::~CWorkerThread() {
  if (thread_.joinable()) thread_.join();
}
