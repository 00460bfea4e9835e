#include "platform/OwnedThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "Countdown.h"
#include "ThreadCount.h"

namespace {

constexpr auto Bound = std::chrono::seconds(60);
// Threads a sanitizer's runtime may start meanwhile, besides the program's own.
constexpr int RuntimeThreads = 4;

// Jobs that report that they started and then wait until the test lets them go.
class THeldJobs {
 public:
  ~THeldJobs() { Release(); }

  std::function<void()> Job(int id) {
    return [this, id] {
      std::unique_lock guard(lock_);
      started_.push_back(id);
      changed_.notify_all();
      changed_.wait(guard, [this] { return released_; });
    };
  }
  bool WaitForStarted(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, Bound, [&] { return started_.size() >= count; });
  }
  void Release() {
    {
      const std::lock_guard guard(lock_);
      released_ = true;
    }
    changed_.notify_all();
  }
  std::vector<int> Started() {
    const std::lock_guard guard(lock_);
    return started_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int> started_;
  bool released_ = false;
};

TEST(OwnedThreads, AThousandWaitingJobsTakeNoThreadEachAndAllRunOnceReleased) {
  constexpr int Jobs = 1000;
  const int before = ThreadCount();
  ASSERT_GT(before, 0);
  THeldJobs held;
  TCountdown done(Jobs);
  TOwnedThreads threads;
  for (int id = 0; id < Jobs; ++id) {
    threads.Run([job = held.Job(id), &done] {
      job();
      done.CountDown();
    });
  }
  ASSERT_TRUE(held.WaitForStarted(TOwnedThreads::DefaultMaxThreads));
  EXPECT_EQ(threads.Threads(), TOwnedThreads::DefaultMaxThreads);
  EXPECT_EQ(threads.Waiting(), Jobs - TOwnedThreads::DefaultMaxThreads);
  EXPECT_LE(ThreadCount(), before + static_cast<int>(TOwnedThreads::DefaultMaxThreads) + RuntimeThreads);
  EXPECT_EQ(held.Started().size(), TOwnedThreads::DefaultMaxThreads);
  EXPECT_FALSE(threads.WaitIdle(std::chrono::steady_clock::now()));

  held.Release();
  done.Wait();
  EXPECT_TRUE(threads.WaitIdle(std::chrono::steady_clock::now() + Bound));
  EXPECT_EQ(held.Started().size(), static_cast<std::size_t>(Jobs));
  EXPECT_EQ(threads.Threads(), TOwnedThreads::DefaultMaxThreads);
}

TEST(OwnedThreads, WaitingJobsStartInTheOrderTheyCame) {
  THeldJobs held;
  TOwnedThreads threads(1);
  for (int id = 0; id < 5; ++id) threads.Run(held.Job(id));
  ASSERT_TRUE(held.WaitForStarted(1));
  EXPECT_EQ(threads.Waiting(), 4u);
  held.Release();
  threads.WaitIdle();
  EXPECT_EQ(held.Started(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(threads.Threads(), 1u);
}

TEST(OwnedThreads, AThreadThatFinishedTakesTheNextJobInsteadOfANewThread) {
  TOwnedThreads threads;
  for (int round = 0; round < 20; ++round) {
    TCountdown done(1);
    threads.Run([&done] { done.CountDown(); });
    done.Wait();
    threads.WaitIdle();
  }
  EXPECT_EQ(threads.Threads(), 1u);
}

TEST(OwnedThreads, AFailingJobLeavesTheThreadServing) {
  TOwnedThreads threads(1);
  TCountdown done(1);
  threads.Run([] { throw std::runtime_error("handler failed"); });
  threads.Run([&done] { done.CountDown(); });
  done.Wait();
  EXPECT_TRUE(threads.WaitIdle(std::chrono::steady_clock::now() + Bound));
}

}  // namespace
