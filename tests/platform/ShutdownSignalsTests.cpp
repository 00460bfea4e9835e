#include "platform/ShutdownSignals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "ShutdownCalls.h"

namespace {

constexpr auto Bound = std::chrono::seconds(30);


bool IsBlockedHere(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// Looks again and again, for at most Bound, until the condition holds.
template <typename TCondition>
bool PollUntil(TCondition condition) {
  const auto deadline = std::chrono::steady_clock::now() + Bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class ShutdownSignal : public testing::TestWithParam<int> {};

TEST_P(ShutdownSignal, CallsTheFunctionForEachSignalOnItsOwnThread) {
  TShutdownCalls calls;
  std::optional<std::thread::id> caller;
  {
    TShutdownSignals signals([&] {
      caller = std::this_thread::get_id();
      calls.Add();
    });
    ASSERT_TRUE(IsBlockedHere(GetParam()));
    ASSERT_EQ(kill(getpid(), GetParam()), 0);
    ASSERT_TRUE(calls.WaitForCount(1));

    // A repeated request calls again.
    ASSERT_EQ(kill(getpid(), GetParam()), 0);
    ASSERT_TRUE(calls.WaitForCount(2));
  }  // joins the signal thread: any further call would have happened by now
  EXPECT_EQ(calls.Count(), 2);
  EXPECT_NE(caller, std::this_thread::get_id());
  EXPECT_FALSE(IsBlockedHere(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Each, ShutdownSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(ShutdownSignals, EndsCleanlyWithoutASignal) {
  TShutdownCalls calls;
  { TShutdownSignals signals([&] { calls.Add(); }); }
  EXPECT_EQ(calls.Count(), 0);
  EXPECT_FALSE(IsBlockedHere(SIGTERM));
}

// A program's own front (a window's close) asks through the object, as a signal would.
TEST(ShutdownSignals, RequestCallsTheFunctionOnItsOwnThreadEachTime) {
  TShutdownCalls calls;
  std::optional<std::thread::id> caller;
  {
    TShutdownSignals signals([&] {
      caller = std::this_thread::get_id();
      calls.Add();
    });
    signals.Request();
    ASSERT_TRUE(calls.WaitForCount(1));
    signals.Request();
    ASSERT_TRUE(calls.WaitForCount(2));
  }
  EXPECT_EQ(calls.Count(), 2);
  EXPECT_NE(caller, std::this_thread::get_id());
}

TEST(ShutdownSignals, ThreadsStartedLaterLeaveTheSignalsToIt) {
  TShutdownCalls calls;
  TShutdownSignals signals([&] { calls.Add(); });
  bool blockedInLaterThread = false;
  std::thread later([&] { blockedInLaterThread = IsBlockedHere(SIGTERM) && IsBlockedHere(SIGINT) && IsBlockedHere(SIGHUP); });
  later.join();
  EXPECT_TRUE(blockedInLaterThread);
}

TEST(ShutdownSignals, IgnoresBrokenPipes) {
  TShutdownSignals signals([] {});
  struct sigaction current {};
  sigaction(SIGPIPE, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_IGN);
  // Not ignored, this would end the test program.
  EXPECT_EQ(kill(getpid(), SIGPIPE), 0);
}

TEST(ShutdownSignals, GivesBrokenPipesTheirFormerActionBack) {
  // A handler of the test's own stands for whatever the program had before.
  struct sigaction own {};
  own.sa_handler = [](int) {};
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  sigaction(SIGPIPE, &own, &before);
  { TShutdownSignals signals([] {}); }
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, own.sa_handler);
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
