/*
 * Feeds byte strings to a TZeroTerminatedFrame as a connection might deliver them, and checks
 * whether it ends up waiting, complete or refused. A table covers splits, limits and bytes after
 * the end; a separate test feeds a long request one byte at a time. Complete and Refused are both
 * final: later arrivals change neither the state nor the request.
 */
#include "service/ZeroTerminatedFrame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct TFrameCase {
  const char* Name;
  // Counts the bytes before the zero, not the zero itself: with 4, "abcd" and its zero are
  // accepted.
  std::size_t MaxLength;
  // The bytes as they arrive, one string per arrival.
  std::vector<std::string> Arrivals;
  TFrameState Expected;
  std::string Request;  // when complete
};

// The s suffix keeps the zero in the string; a plain "\0" would become an empty arrival. With a
// limit of 4, "abcd" still needs more, but the fifth byte of "abcde" refuses the request without
// waiting for a zero.
const TFrameCase FrameCases[] = {
    {"Empty request", 8, {"\0"s}, TFrameState::Complete, ""},
    {"Whole in one piece", 8, {"abc\0"s}, TFrameState::Complete, "abc"},
    {"Nothing yet", 8, {""}, TFrameState::NeedMore, ""},
    {"No zero yet", 8, {"abc"}, TFrameState::NeedMore, ""},
    {"Split before zero", 8, {"ab", "c", "\0"s}, TFrameState::Complete, "abc"},
    {"Split with empty arrival", 8, {"ab", "", "c\0"s}, TFrameState::Complete, "abc"},
    {"Bytes after zero not taken", 8, {"ab\0cd\0"s}, TFrameState::Complete, "ab"},
    {"Arrival after completion ignored", 8, {"ab\0"s, "cd\0"s}, TFrameState::Complete, "ab"},
    {"Exactly the limit", 4, {"abcd\0"s}, TFrameState::Complete, "abcd"},
    {"Exactly the limit split", 4, {"ab", "cd", "\0"s}, TFrameState::Complete, "abcd"},
    {"Limit reached, zero still to come", 4, {"abcd"}, TFrameState::NeedMore, ""},
    {"One over the limit before zero", 4, {"abcde\0"s}, TFrameState::Refused, ""},
    {"Over the limit without zero", 4, {"abcde"}, TFrameState::Refused, ""},
    {"Over the limit across arrivals", 4, {"abc", "de"}, TFrameState::Refused, ""},
    {"Refusal is final", 4, {"abcde", "\0"s}, TFrameState::Refused, ""},
    {"Zero limit takes only the empty request", 0, {"\0"s}, TFrameState::Complete, ""},
    {"Zero limit refuses a byte", 0, {"a\0"s}, TFrameState::Refused, ""},
    {"Non-ASCII bytes pass through", 8, {"\xE4\xB8", "\xAD\0"s}, TFrameState::Complete, "\xE4\xB8\xAD"},
};

class Framing : public testing::TestWithParam<TFrameCase> {};

TEST_P(Framing, FeedsArrivals) {
  TZeroTerminatedFrame frame(GetParam().MaxLength);
  TFrameState state = frame.State();
  // Feeding goes on after a final state, which is what tests that such a state lasts.
  for (const std::string& arrival : GetParam().Arrivals) state = frame.Feed(arrival);
  EXPECT_EQ(state, GetParam().Expected);
  EXPECT_EQ(frame.State(), GetParam().Expected);
  // The request is compared just for complete frames; the other rows leave it empty as a filler.
  if (GetParam().Expected == TFrameState::Complete) {
    EXPECT_EQ(frame.Request(), GetParam().Request);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Framing, testing::ValuesIn(FrameCases), [](const auto& info) {
  std::string name;
  // GoogleTest allows no spaces or punctuation in these names, so "No zero yet" becomes
  // "No_zero_yet". The cast matters because isalnum is undefined for negative char values.
  for (const char c : std::string(info.param.Name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(FramingLimit, LongestRequestByteByByte) {
  // The last length that fits and the first that does not: the 16385th byte refuses the frame, and
  // the zero after it must not complete it.
  for (const std::size_t length : {std::size_t{16384}, std::size_t{16385}}) {
    TZeroTerminatedFrame frame(16384);
    for (std::size_t i = 0; i < length; ++i) frame.Feed("x");
    frame.Feed("\0"s);
    if (length == 16384) {
      ASSERT_EQ(frame.State(), TFrameState::Complete);
      EXPECT_EQ(frame.Request(), std::string(16384, 'x'));
    } else {
      EXPECT_EQ(frame.State(), TFrameState::Refused);
    }
  }
}

}  // namespace
