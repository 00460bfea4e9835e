#include "service/HandlerThreads.h"

#include <thread>

THandlerThreads::~THandlerThreads() {
  WaitIdle();
  std::unique_lock guard(lock_);
  ending_ = true;
  jobWaiting_.notify_all();
  // The threads are detached: the last thing each does with this object is to count itself out
  // under the lock.
  changed_.wait(guard, [this] { return threads_ == 0; });
}

void THandlerThreads::Run(std::function<void()> job) {
  std::unique_lock guard(lock_);
  jobs_.push_back(std::move(job));
  ++running_;
  if (spares_ >= jobs_.size()) {
    jobWaiting_.notify_one();
    return;
  }
  try {
    std::thread([this] { Work(); }).detach();
    ++threads_;
  } catch (...) {
    jobs_.pop_back();
    --running_;
    throw;
  }
}

bool THandlerThreads::WaitIdle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  return changed_.wait_until(guard, deadline, [this] { return running_ == 0; });
}

void THandlerThreads::WaitIdle() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return running_ == 0; });
}

void THandlerThreads::Work() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (jobs_.empty()) {
      if (ending_ || spares_ >= maxSpares_) break;
      ++spares_;
      jobWaiting_.wait(guard, [this] { return !jobs_.empty() || ending_; });
      --spares_;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    guard.unlock();
    try {
      job();
    } catch (...) {
      // A job's failure ends that job only; the thread serves on.
    }
    job = nullptr;  // what the job holds goes before it counts as done
    guard.lock();
    --running_;
    changed_.notify_all();
  }
  --threads_;
  changed_.notify_all();
}
