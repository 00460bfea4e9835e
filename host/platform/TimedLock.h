#pragma once
// A lock whose wait ends at a deadline of the steady clock, taken again by the thread that holds
// it without waiting (each take is let go once). Made of a mutex and a condition variable, so that
// every tool that checks threads sees its hand-overs (a timed wait on a standard timed mutex goes
// through a call that ThreadSanitizer does not follow). Lockable and TimedLockable: use it with
// std::unique_lock.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TTimedLock {
 public:
  void lock();
  bool try_lock();
  // Waits until the lock is free, at most until the deadline; false when it passed first.
  bool try_lock_until(std::chrono::steady_clock::time_point deadline);
  void unlock();

 private:
  std::mutex state_;
  std::condition_variable freed_;
  std::thread::id owner_;
  int takes_ = 0;
};
