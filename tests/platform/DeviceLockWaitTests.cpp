#include "platform/DeviceLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Without a time limit on card calls: ThreadSanitizer (GCC 12) does not see the timed wait of a
// call with a limit take the lock (pthread_mutex_clocklock), and would report its unlock.
class DeviceLockWait : public testing::Test {
 protected:
  TDeviceLock lock_;
  std::atomic<int> told_ = 0;
};

TEST_F(DeviceLockWait, ACallThatFindsTheLockFreeIsNotReported) {
  lock_.ObserveWaits([this] { ++told_; });
  EXPECT_TRUE(lock_.ForCardCall({}).owns_lock());
  EXPECT_EQ(told_, 0);
}

TEST_F(DeviceLockWait, ACallThatFindsTheLockHeldIsReportedOnItsThreadBeforeItWaits) {
  std::promise<std::thread::id> waiting;
  lock_.ObserveWaits([&] {
    ++told_;
    waiting.set_value(std::this_thread::get_id());
  });
  auto operation = lock_.ForOperation();
  std::atomic<bool> gotTheLock = false;
  std::thread caller([&] { gotTheLock = lock_.ForCardCall({}).owns_lock(); });
  // Told while this thread still holds the lock: the caller has not taken it.
  EXPECT_EQ(waiting.get_future().get(), caller.get_id());
  EXPECT_FALSE(gotTheLock);
  operation.unlock();
  caller.join();
  EXPECT_TRUE(gotTheLock);
  EXPECT_EQ(told_, 1);
}

TEST_F(DeviceLockWait, OnlyTheLatestObserverIsTold) {
  lock_.ObserveWaits([this] { ++told_; });
  std::promise<void> waiting;
  lock_.ObserveWaits([&] { waiting.set_value(); });
  auto operation = lock_.ForOperation();
  // A caller whose PMS has left by the time it gets the lock does not keep it.
  std::thread caller([&] { EXPECT_THROW(lock_.ForCardCall([] { return false; }), ERequestAbandoned); });
  waiting.get_future().get();
  operation.unlock();
  caller.join();
  EXPECT_EQ(told_, 0);
}

}  // namespace
