#pragma once
// Counts the calls of a shutdown function and the thread they came on, and lets a test wait for
// them (at most 30 s, so a broken stop fails a test instead of hanging it).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class TShutdownCalls {
 public:
  void Add() {
    {
      const std::lock_guard guard(lock_);
      ++count_;
      caller_ = std::this_thread::get_id();
    }
    changed_.notify_all();
  }
  bool WaitForCount(int count) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
  }
  int Count() {
    const std::lock_guard guard(lock_);
    return count_;
  }
  std::optional<std::thread::id> Caller() {
    const std::lock_guard guard(lock_);
    return caller_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
  std::optional<std::thread::id> caller_;
};
