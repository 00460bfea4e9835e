#include "service/LogLineLimit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/CodePage.h"

namespace {

using namespace std::chrono_literals;
using TClock = TLogLineLimit::TClock;

TEST(LogLineLimit, OneLinePerIntervalWithTheCountOfWhatWasLeftOut) {
  TLogLineLimit limit(60s);
  const TClock::time_point start{};
  EXPECT_EQ(limit.Admit("refused: 10.0.0.1", start), "refused: 10.0.0.1");
  // Whatever varies in the line, the kind is limited as one.
  for (int i = 2; i <= 1000; ++i)
    EXPECT_EQ(limit.Admit("refused: 10.0.0." + std::to_string(i), start + 59s), std::nullopt) << i;
  EXPECT_EQ(limit.Admit("refused: 10.0.0.7", start + 60s), "refused: 10.0.0.7 (1000" + Utf8ToAnsi(u8" 次)"));
  // The interval counts from the last line written.
  EXPECT_EQ(limit.Admit("refused: a", start + 119s), std::nullopt);
  EXPECT_EQ(limit.Admit("refused: b", start + 120s), "refused: b (2" + Utf8ToAnsi(u8" 次)"));
  // Nothing left out since: the line as it is.
  EXPECT_EQ(limit.Admit("refused: c", start + 180s), "refused: c");
}

TEST(LogLineLimit, AZeroIntervalWritesEveryLine) {
  TLogLineLimit limit(0ms);
  const TClock::time_point now{};
  EXPECT_EQ(limit.Admit("a", now), "a");
  EXPECT_EQ(limit.Admit("b", now), "b");
}

}  // namespace
