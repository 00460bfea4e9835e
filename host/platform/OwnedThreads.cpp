#include "platform/OwnedThreads.h"

#include <system_error>

TOwnedThreads::~TOwnedThreads() {
  WaitIdle();
  {
    const std::lock_guard guard(lock_);
    ending_ = true;
  }
  jobWaiting_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void TOwnedThreads::Run(std::function<void()> job) {
  std::unique_lock guard(lock_);
  jobs_.push_back(std::move(job));
  ++running_;
  if (spares_ >= jobs_.size()) {
    jobWaiting_.notify_one();
    return;
  }
  if (threads_.size() >= maxThreads_) return;  // waits for a thread to finish its job
  try {
    threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // With threads already made, the job waits for one of them; with none, nothing would run it.
    if (!threads_.empty()) return;
    jobs_.pop_back();
    --running_;
    throw;
  }
}

bool TOwnedThreads::WaitIdle(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  return changed_.wait_until(guard, deadline, [this] { return running_ == 0; });
}

void TOwnedThreads::WaitIdle() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return running_ == 0; });
}

std::size_t TOwnedThreads::Threads() const {
  const std::lock_guard guard(lock_);
  return threads_.size();
}

std::size_t TOwnedThreads::Waiting() const {
  const std::lock_guard guard(lock_);
  return jobs_.size();
}

void TOwnedThreads::Work() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (jobs_.empty()) {
      if (ending_) return;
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
}
