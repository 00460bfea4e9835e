#include "platform/BoundedCalls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Countdown.h"

namespace {

using TClock = std::chrono::steady_clock;

// Longer than any of these waits takes on a loaded machine; reached only by a fault.
constexpr std::chrono::milliseconds Bound{60000};
constexpr std::size_t Threads = 2;

// A call that tells when a thread made it and returns its value once the test lets it; and what
// its late handler was given.
class THeldCall {
 public:
  static std::function<int()> Call(const std::shared_ptr<THeldCall>& held, int value) {
    return [held, value] {
      std::unique_lock guard(held->lock_);
      held->made_ = true;
      held->changed_.notify_all();
      held->changed_.wait(guard, [&] { return held->released_; });
      return value;
    };
  }
  static std::function<void(int)> Late(const std::shared_ptr<THeldCall>& held) {
    return [held](int value) {
      const std::lock_guard guard(held->lock_);
      held->late_ = value;
      held->changed_.notify_all();
    };
  }
  bool Made() {
    const std::lock_guard guard(lock_);
    return made_;
  }
  void Release() {
    {
      const std::lock_guard guard(lock_);
      released_ = true;
    }
    changed_.notify_all();
  }
  std::optional<int> WaitForLate() {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, Bound, [this] { return late_.has_value(); });
    return late_;
  }
  std::optional<int> LateValue() {
    const std::lock_guard guard(lock_);
    return late_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool made_ = false;
  bool released_ = false;
  std::optional<int> late_;
};

// A call that a thread made and its caller then gave up on; it waits for the test. A thread may
// take a call only after its deadline on a loaded machine (it is then never made), so the
// deadline grows until one is made in time. Each call given up on gives nothing.
std::shared_ptr<THeldCall> GiveUpOnAMadeCall(TBoundedCalls& calls, int value) {
  for (auto wait = std::chrono::milliseconds(10);; wait *= 2) {
    auto held = std::make_shared<THeldCall>();
    EXPECT_EQ(calls.CallWithin<int>(TClock::now() + wait, THeldCall::Call(held, value), THeldCall::Late(held)),
              std::nullopt);
    if (held->Made()) return held;
    held->Release();  // taken after all, it returns at once
  }
}

TEST(BoundedCalls, AResultInTimeIsTheCallersMadeOnAnotherThreadWithNothingLate) {
  for (const TClock::time_point deadline : {TClock::now() + Bound, TClock::time_point::max()}) {
    auto held = std::make_shared<THeldCall>();
    held->Release();
    std::thread::id madeOn;
    {
      TBoundedCalls calls(Threads, Bound);
      EXPECT_EQ(calls.CallWithin<int>(
                    deadline,
                    [&madeOn, call = THeldCall::Call(held, 42)] {
                      madeOn = std::this_thread::get_id();
                      return call();
                    },
                    THeldCall::Late(held)),
                42);
    }
    EXPECT_NE(madeOn, std::this_thread::get_id());
    EXPECT_EQ(held->LateValue(), std::nullopt) << "a result the caller took is not handed over again";
  }
}

TEST(BoundedCalls, AnExceptionOfACallInTimeReachesTheCaller) {
  TBoundedCalls calls(Threads, Bound);
  EXPECT_THROW(calls.CallWithin<int>(TClock::now() + Bound, []() -> int { throw std::runtime_error("refused"); }),
               std::runtime_error);
  EXPECT_EQ(calls.CallWithin<int>(TClock::now() + Bound, [] { return 1; }), 1) << "the thread serves on";
}

TEST(BoundedCalls, ACallThatDoesNotReturnGivesNothingAtItsDeadline) {
  constexpr std::chrono::milliseconds Wait{50};
  auto held = std::make_shared<THeldCall>();
  TBoundedCalls calls(Threads, Bound);
  const TClock::time_point start = TClock::now();
  // The call is let go only below: returning at all shows that the caller did not wait for it.
  EXPECT_EQ(calls.CallWithin<int>(start + Wait, THeldCall::Call(held, 1)), std::nullopt);
  EXPECT_GE(TClock::now() - start, Wait);
  held->Release();
}

TEST(BoundedCalls, ALateCallKeepsItsThreadAndHandsItsResultToItsLateHandler) {
  TBoundedCalls calls(Threads, Bound);
  const std::shared_ptr<THeldCall> late = GiveUpOnAMadeCall(calls, 7);
  // Meanwhile the other thread serves.
  EXPECT_EQ(calls.CallWithin<int>(TClock::now() + Bound, [] { return 2; }), 2);
  EXPECT_EQ(late->LateValue(), std::nullopt);
  late->Release();
  EXPECT_EQ(late->WaitForLate(), 7);
}

TEST(BoundedCalls, ACallGivenUpOnBeforeAThreadTookItIsNeverMade) {
  auto busy = std::make_shared<THeldCall>();
  TCountdown busyMade(1);
  bool made = false;
  bool handedOver = false;
  {
    TBoundedCalls calls(1, Bound);
    calls.Run([&busyMade, call = THeldCall::Call(busy, 0)] {
      busyMade.CountDown();
      call();
    });
    busyMade.Wait();
    EXPECT_EQ(calls.CallWithin<int>(
                  TClock::now() + std::chrono::milliseconds(10),
                  [&made] {
                    made = true;
                    return 1;
                  },
                  [&handedOver](int) { handedOver = true; }),
              std::nullopt);
    busy->Release();
    // Made after the one given up on, on the one thread.
    EXPECT_EQ(calls.CallWithin<int>(TClock::time_point::max(), [] { return 3; }), 3);
  }
  EXPECT_FALSE(made);
  EXPECT_FALSE(handedOver);
}

TEST(BoundedCalls, TheOwnersEndWaitsForALateCall) {
  // How long the test lets an end that does not wait show it: ending at once.
  constexpr std::chrono::milliseconds Shown{200};
  auto calls = std::make_unique<TBoundedCalls>(Threads, Bound);
  const std::shared_ptr<THeldCall> late = GiveUpOnAMadeCall(*calls, 5);
  std::promise<std::optional<int>> ended;
  std::future<std::optional<int>> handedOverByTheEnd = ended.get_future();
  std::thread owner([&] {
    calls.reset();
    ended.set_value(late->LateValue());
  });
  EXPECT_EQ(handedOverByTheEnd.wait_for(Shown), std::future_status::timeout) << "the owner ended before its call";
  late->Release();
  EXPECT_EQ(handedOverByTheEnd.get(), 5);
  owner.join();
}

// Marks the thread it runs on, which counts itself into ended when it ends.
class TThreadEnd {
 public:
  ~TThreadEnd() {
    if (ended_ != nullptr) ++*ended_;
  }
  // Whether this call marked its thread first.
  bool Mark(std::atomic<int>& ended) {
    if (ended_ != nullptr) return false;
    ended_ = &ended;
    return true;
  }

 private:
  std::atomic<int>* ended_ = nullptr;
};
thread_local TThreadEnd ThreadEnd;

TEST(BoundedCalls, TheOwnersEndEndsItsThreads) {
#ifdef _WIN32
  GTEST_SKIP() << "under Wine, mingw-w64's threads were seen to destroy their thread_local objects after the "
                  "join that waited for them had returned, so a thread's end cannot be seen this way there";
#endif
  std::atomic<int> marked{0};
  std::atomic<int> ended{0};
  {
    TBoundedCalls calls(Threads, Bound);
    const auto mark = [&] {
      if (ThreadEnd.Mark(ended)) ++marked;
      return 0;
    };
    const std::shared_ptr<THeldCall> late = GiveUpOnAMadeCall(calls, 0);
    EXPECT_EQ(calls.CallWithin<int>(TClock::now() + Bound, mark), 0);
    calls.Run([mark, call = THeldCall::Call(late, 0)] {
      mark();
      call();
    });
    late->Release();
    EXPECT_EQ(calls.CallWithin<int>(TClock::now() + Bound, mark), 0);
  }
  EXPECT_GT(marked, 0);
  EXPECT_EQ(ended, marked) << "a thread outlived its owner";
}

TEST(BoundedCalls, TheOwnersEndGivesUpAtItsBoundAndLeavesTheCallItsThread) {
  constexpr std::chrono::milliseconds EndWait{50};
  auto calls = std::make_unique<TBoundedCalls>(Threads, EndWait);
  const std::shared_ptr<THeldCall> late = GiveUpOnAMadeCall(*calls, 9);
  const TClock::time_point start = TClock::now();
  calls.reset();
  EXPECT_GE(TClock::now() - start, EndWait) << "the end waited for the call up to its bound";
  EXPECT_EQ(late->LateValue(), std::nullopt);
  // The call still has its thread and all it uses (a sanitizer sees any of it freed).
  late->Release();
  EXPECT_EQ(late->WaitForLate(), 9);
}

}  // namespace
