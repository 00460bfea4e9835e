#include "platform/DateTimeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

TDateTimeParts Parts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
  return TDateTimeParts{year, month, day, hour, minute, second, millisecond};
}

void ExpectSameParts(const TDateTimeParts& actual, const TDateTimeParts& expected) {
  EXPECT_EQ(actual.Year, expected.Year);
  EXPECT_EQ(actual.Month, expected.Month);
  EXPECT_EQ(actual.Day, expected.Day);
  EXPECT_EQ(actual.Hour, expected.Hour);
  EXPECT_EQ(actual.Minute, expected.Minute);
  EXPECT_EQ(actual.Second, expected.Second);
  EXPECT_EQ(actual.Millisecond, expected.Millisecond);
}

struct TOleCase {
  const char* Name;
  double Value;
  TDateTimeParts Parts;
};

const TOleCase OleCases[] = {
    {"Epoch", 0.0, Parts(1899, 12, 30)},
    {"FirstOf1900", 2.0, Parts(1900, 1, 1)},
    {"NoonOfEpoch", 0.5, Parts(1899, 12, 30, 12)},
    {"LogExample", 41786.0 + 32701.0 / 86400.0, Parts(2014, 5, 27, 9, 5, 1)},
    {"LeapDay", 36585.75, Parts(2000, 2, 29, 18)},
    {"OneMillisecond", 41786.0 + 1.0 / 86400000.0, Parts(2014, 5, 27, 0, 0, 0, 1)},
    {"DayBeforeEpochAtNoon", -1.5, Parts(1899, 12, 29, 12)},
    {"Year1800", -36522.25, Parts(1800, 1, 1, 6)},
    {"FirstDay", -693593.0, Parts(1, 1, 1)},
    {"LastDay", 2958465.0, Parts(9999, 12, 31)},
};

class OleDateTime : public testing::TestWithParam<TOleCase> {};

TEST_P(OleDateTime, Encodes) { EXPECT_DOUBLE_EQ(EncodeOleDateTime(GetParam().Parts), GetParam().Value); }

TEST_P(OleDateTime, Decodes) { ExpectSameParts(DecodeOleDateTime(GetParam().Value), GetParam().Parts); }

TEST_P(OleDateTime, RoundTripsExactly) {
  ExpectSameParts(DecodeOleDateTime(EncodeOleDateTime(GetParam().Parts)), GetParam().Parts);
}

INSTANTIATE_TEST_SUITE_P(Known, OleDateTime, testing::ValuesIn(OleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(OleDateTime, AddingMinutesTheHostsWay) {
  const double checkIn = EncodeOleDateTime(Parts(2014, 5, 27, 23, 50));
  ExpectSameParts(DecodeOleDateTime((checkIn * 1440 + 15) / 1440), Parts(2014, 5, 28, 0, 5));
}

TEST(OleDateTime, RoundsToTheNearestMillisecond) {
  ExpectSameParts(DecodeOleDateTime(41786.0 + 0.4 / 86400000.0), Parts(2014, 5, 27));
  ExpectSameParts(DecodeOleDateTime(41786.0 + 0.6 / 86400000.0), Parts(2014, 5, 27, 0, 0, 0, 1));
  // Just short of midnight rounds up into the next day.
  ExpectSameParts(DecodeOleDateTime(41787.0 - 0.1 / 86400000.0), Parts(2014, 5, 28));
}

TEST(OleDateTime, EveryMinuteOfADayRoundTrips) {
  for (int minute = 0; minute < 1440; ++minute) {
    const TDateTimeParts parts = Parts(2014, 5, 27, minute / 60, minute % 60, minute % 60, minute % 1000);
    const TDateTimeParts back = DecodeOleDateTime(EncodeOleDateTime(parts));
    ASSERT_EQ(back.Hour * 60 + back.Minute, minute);
    ASSERT_EQ(back.Second, parts.Second);
    ASSERT_EQ(back.Millisecond, parts.Millisecond);
  }
}

TEST(OleDateTime, InvalidPartsAreRefused) {
  for (const TDateTimeParts& parts : {Parts(2014, 2, 29), Parts(2014, 13, 1), Parts(2014, 5, 0), Parts(0, 1, 1),
                                      Parts(2014, 5, 27, 24), Parts(2014, 5, 27, 0, 60), Parts(2014, 5, 27, 0, 0, 0, 1000)})
    EXPECT_THROW(EncodeOleDateTime(parts), std::out_of_range);
}

TEST(OleDateTime, ValuesOutsideTheCalendarAreRefused) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), Infinity, -Infinity, 2958466.0, -693595.0, 1e300})
    EXPECT_THROW(DecodeOleDateTime(value), std::out_of_range) << value;
}

struct TFormatCase {
  const char* Name;
  const char* Pattern;
  const char* Expected;
};

const TFormatCase FormatCases[] = {
    {"LogTimeStamp", "yyyy-mm-dd hh:nn:ss ", "2014-05-27 09:05:01 "},
    {"LogFileName", "yyyymmdd", "20140527"},
    {"TimeOnly", "hh:nn", "09:05"},
    {"Literals", "[yyyy/mm/dd] at T", "[2014/05/27] at T"},
    {"RepeatedPlaceholder", "dd.dd", "27.27"},
    {"OddLetters", "y m d h n s yyy", "y m d h n s yyy"},
    {"Empty", "", ""},
};

class FormatDateTimeTable : public testing::TestWithParam<TFormatCase> {};

TEST_P(FormatDateTimeTable, Formats) {
  EXPECT_EQ(FormatDateTime(GetParam().Pattern, Parts(2014, 5, 27, 9, 5, 1, 678)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeTable, testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FormatDateTime, PadsSmallYearsAndLateHours) {
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Parts(812, 1, 2, 23, 59, 59)), "0812-01-02 23:59:59");
}

TEST(LocalNow, AgreesWithTheSystemClock) {
  const std::time_t before = std::time(nullptr);
  const TDateTimeParts now = LocalNow();
  const std::time_t after = std::time(nullptr);
  std::tm local{};
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) {
    localtime_r(&t, &local);
    matched = local.tm_year + 1900 == now.Year && local.tm_mon + 1 == now.Month && local.tm_mday == now.Day &&
              local.tm_hour == now.Hour && local.tm_min == now.Minute && local.tm_sec == now.Second;
  }
  EXPECT_TRUE(matched);
  EXPECT_GE(now.Millisecond, 0);
  EXPECT_LE(now.Millisecond, 999);
}

}  // namespace
