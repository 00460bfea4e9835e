#include "platform/DescriptorLimit.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <algorithm>

namespace {

TEST(OpenFileLimit, TheSoftLimitIsRaisedToTheHardOne) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // Lowering the soft limit is always allowed: start from a low one whatever this machine has.
  rlimit lowered = before;
  lowered.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

  const std::optional<uint64_t> raised = RaiseOpenFileLimit();

  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
  EXPECT_EQ(after.rlim_max, before.rlim_max);
  EXPECT_EQ(raised, static_cast<uint64_t>(after.rlim_cur));
}

}  // namespace
#endif
