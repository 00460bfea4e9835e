// The shutdown requests on Windows: a window's request through Request, and a console's Ctrl+C.
#include "platform/ShutdownSignals.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "ShutdownCalls.h"

namespace {

TEST(ShutdownSignalsWindows, EachRequestCallsTheFunctionOnItsOwnThread) {
  TShutdownCalls calls;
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
  TShutdownCalls calls;
  { TShutdownSignals signals([&] { calls.Add(); }); }
  EXPECT_EQ(calls.Count(), 0);
}

TEST(ShutdownSignalsWindows, ConsoleCtrlCCallsTheFunction) {
  TShutdownCalls calls;
  TShutdownSignals signals([&] { calls.Add(); });
  // Sent to every process of this console, this one included. Wine 8 sends none, with or without
  // a console (ERROR_INVALID_ACCESS): there the console's part is not tried.
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
    GTEST_SKIP() << "this system sends no console Ctrl+C (error " << GetLastError() << ")";
  EXPECT_TRUE(calls.WaitForCount(1));
}

}  // namespace
