// The shutdown requests on Windows: a window's request through Request, and a console's Ctrl+C.
#include "platform/ShutdownSignals.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr auto Bound = std::chrono::seconds(30);

// Counts the calls of the shutdown function and the thread they came on.
class TCalls {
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
    return changed_.wait_for(lock, Bound, [&] { return count_ >= count; });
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

TEST(ShutdownSignalsWindows, EachRequestCallsTheFunctionOnItsOwnThread) {
  TCalls calls;
  {
    TShutdownSignals signals([&] { calls.Add(); });
    signals.Request();
    ASSERT_TRUE(calls.WaitForCount(1));
    // A repeated request calls again.
    signals.Request();
    ASSERT_TRUE(calls.WaitForCount(2));
  }  // joins the waiting thread: any further call would have happened by now
  EXPECT_EQ(calls.Count(), 2);
  EXPECT_NE(calls.Caller(), std::this_thread::get_id());
}

TEST(ShutdownSignalsWindows, NothingIsCalledWithoutARequest) {
  TCalls calls;
  { TShutdownSignals signals([&] { calls.Add(); }); }
  EXPECT_EQ(calls.Count(), 0);
}

TEST(ShutdownSignalsWindows, ConsoleCtrlCCallsTheFunction) {
  TCalls calls;
  TShutdownSignals signals([&] { calls.Add(); });
  // Sent to every process of this console, this one included. Wine 8 sends none, with or without
  // a console (ERROR_INVALID_ACCESS): there the console's part is not tried.
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    GTEST_SKIP() << "this system sends no console Ctrl+C (error " << GetLastError() << ")";
  EXPECT_TRUE(calls.WaitForCount(1));
}

}  // namespace
