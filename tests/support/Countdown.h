#pragma once
// A count that threads wait to see reach zero, as std::latch, kept by a mutex and a condition
// variable. Tests use it instead of std::latch, std::barrier and std::atomic<T>::wait: where the
// system has no futex (Windows), GCC 12's library waits for those by reading the value and only
// then taking its mutex, and wakes the waiters without that mutex, so that a wake-up falling
// between the two is lost and the waiter sleeps for ever.
#include <condition_variable>
#include <cstddef>
#include <mutex>

class TCountdown {
 public:
  explicit TCountdown(std::ptrdiff_t count) : count_(count) {}

  void CountDown() {
    {
      const std::lock_guard guard(lock_);
      if (count_ > 0) --count_;
    }
    reached_.notify_all();
  }
  void Wait() {
    std::unique_lock guard(lock_);
    reached_.wait(guard, [this] { return count_ == 0; });
  }
  void ArriveAndWait() {
    CountDown();
    Wait();
  }

 private:
  std::mutex lock_;
  std::condition_variable reached_;
  std::ptrdiff_t count_;
};
