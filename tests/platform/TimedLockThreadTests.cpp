// The timed lock: the holder's thread takes it again at once and lets it go take by take; another
// thread waits for it until its deadline, or takes it as soon as it is free.
#include "platform/TimedLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

namespace {

using TSteady = std::chrono::steady_clock;

// Whether another thread can take the lock now.
bool FreeForAnotherThread(TTimedLock& lock) {
  return std::async(std::launch::async, [&lock] {
           const bool taken = lock.try_lock();
           if (taken) lock.unlock();
           return taken;
         }).get();
}

TEST(TimedLockThreads, TheHolderTakesItAgainAndOnlyTheLastLetGoFreesIt) {
  TTimedLock lock;
  std::unique_lock outer(lock);
  {
    std::unique_lock inner(lock, std::try_to_lock);
    EXPECT_TRUE(inner.owns_lock());
    EXPECT_FALSE(FreeForAnotherThread(lock));
  }
  EXPECT_FALSE(FreeForAnotherThread(lock));
  outer.unlock();
  EXPECT_TRUE(FreeForAnotherThread(lock));
}

TEST(TimedLockThreads, AnotherThreadGivesUpAtItsDeadlineWhileTheLockIsHeld) {
  TTimedLock lock;
  const std::unique_lock hold(lock);
  const TSteady::time_point deadline = TSteady::now() + std::chrono::milliseconds(200);
  const bool taken = std::async(std::launch::async, [&] { return lock.try_lock_until(deadline); }).get();
  EXPECT_FALSE(taken);
  EXPECT_GE(TSteady::now(), deadline);
}

TEST(TimedLockThreads, AWaitingThreadTakesTheLockOnceItIsFree) {
  TTimedLock lock;
  std::unique_lock hold(lock);
  std::promise<void> tried;
  auto waiter = std::async(std::launch::async, [&] {
    std::unique_lock<TTimedLock> mine(lock, std::defer_lock);
    tried.set_value();
    return mine.try_lock_until(TSteady::now() + std::chrono::seconds(30));
  });
  tried.get_future().wait();
  hold.unlock();
  EXPECT_TRUE(waiter.get());
}

}  // namespace
