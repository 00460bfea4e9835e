/*
 * Checks the conversions between calendar parts, day-count doubles and text. TDateTimeParts is the
 * common form: EncodeOleDateTime turns it into a double, DecodeOleDateTime turns it back,
 * FormatDateTime prints it, and StrToDateTime reads a text into a double. Reading depends on a set
 * of formats and on a current date; the table of texts passes both in, so its results depend
 * neither on the clock nor on process-wide state. The last test changes the process-wide formats
 * through ApplyProcessTextFormats.
 */
#include "platform/DateTimeUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The time defaults to midnight. Nothing is checked here, which lets tests build impossible dates
// such as Parts(2014, 2, 29).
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

// Day 0 is 1899-12-30. Before it the whole part counts backwards, but the fraction still counts
// forward from midnight: -1.5 is day -1 plus half a day, noon of December 29, and -36522.25 is
// 06:00 of its day. Treating the value as a plain sum would land on the day before. In LogExample,
// 32701 seconds are 9 * 3600 + 5 * 60 + 1.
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

// Many times of day have no exact binary fraction, so the parts come back exactly only because
// decoding rounds to the nearest millisecond.
TEST_P(OleDateTime, RoundTripsExactly) {
  ExpectSameParts(DecodeOleDateTime(EncodeOleDateTime(GetParam().Parts)), GetParam().Parts);
}

INSTANTIATE_TEST_SUITE_P(Known, OleDateTime, testing::ValuesIn(OleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A day has 1440 minutes: the value is scaled to minutes, moved by 15 and scaled back. 23:50 thus
// carries into the next day without any calendar arithmetic.
TEST(OleDateTime, AddingMinutesTheHostsWay) {
  const double checkIn = EncodeOleDateTime(Parts(2014, 5, 27, 23, 50));
  ExpectSameParts(DecodeOleDateTime((checkIn * 1440 + 15) / 1440), Parts(2014, 5, 28, 0, 5));
}

// One millisecond is 1/86400000 of a day, so 0.4 of it must vanish and 0.6 must become a whole
// one.
TEST(OleDateTime, RoundsToTheNearestMillisecond) {
  ExpectSameParts(DecodeOleDateTime(41786.0 + 0.4 / 86400000.0), Parts(2014, 5, 27));
  ExpectSameParts(DecodeOleDateTime(41786.0 + 0.6 / 86400000.0), Parts(2014, 5, 27, 0, 0, 0, 1));
  // Just short of midnight rounds up into the next day.
  ExpectSameParts(DecodeOleDateTime(41787.0 - 0.1 / 86400000.0), Parts(2014, 5, 28));
}

TEST(OleDateTime, EveryMinuteOfADayRoundTrips) {
  for (int minute = 0; minute < 1440; ++minute) {
    // Seconds and milliseconds vary along with the minute, so that many different fractions are
    // tried: minute 1439 becomes 23:59:59.439.
    const TDateTimeParts parts = Parts(2014, 5, 27, minute / 60, minute % 60, minute % 60, minute % 1000);
    const TDateTimeParts back = DecodeOleDateTime(EncodeOleDateTime(parts));
    ASSERT_EQ(back.Hour * 60 + back.Minute, minute);
    ASSERT_EQ(back.Second, parts.Second);
    ASSERT_EQ(back.Millisecond, parts.Millisecond);
  }
}

// Each value has one field outside its range, such as hour 24 or millisecond 1000. They must throw
// rather than carry over into the next field; February 29 is refused because 2014 is no leap year.
TEST(OleDateTime, InvalidPartsAreRefused) {
  for (const TDateTimeParts& parts : {Parts(2014, 2, 29), Parts(2014, 13, 1), Parts(2014, 5, 0), Parts(0, 1, 1),
                                      Parts(2014, 5, 27, 24), Parts(2014, 5, 27, 0, 60), Parts(2014, 5, 27, 0, 0, 0, 1000)})
    EXPECT_THROW(EncodeOleDateTime(parts), std::out_of_range);
}

// 2958465 is the last day, 9999-12-31, so 2958466 is the first whole value too large. NaN compares
// false with any bound, so a range check written as "below the first or above the last" would let
// it through.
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

// A placeholder needs its full run of letters; shorter runs such as "y", "yyy" or "zz" are copied
// as they stand, like punctuation. "mm" is the month even beside the hours, and minutes are "nn".
const TFormatCase FormatCases[] = {
    {"LogTimeStamp", "yyyy-mm-dd hh:nn:ss ", "2014-05-27 09:05:01 "},
    {"LogFileName", "yyyymmdd", "20140527"},
    {"TimeOnly", "hh:nn", "09:05"},
    {"Literals", "[yyyy/mm/dd] at T", "[2014/05/27] at T"},
    {"RepeatedPlaceholder", "dd.dd", "27.27"},
    {"OddLetters", "y m d h n s yyy z zz", "y m d h n s yyy z zz"},
    {"Milliseconds", "yyyy-mm-dd hh:nn:ss.zzz", "2014-05-27 09:05:01.678"},
    {"Empty", "", ""},
};

class FormatDateTimeTable : public testing::TestWithParam<TFormatCase> {};

TEST_P(FormatDateTimeTable, Formats) {
  // The milliseconds are 678 for each pattern, so a pattern without "zzz" must cut them off: the
  // seconds stay 01 and are not rounded to 02.
  EXPECT_EQ(FormatDateTime(GetParam().Pattern, Parts(2014, 5, 27, 9, 5, 1, 678)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeTable, testing::ValuesIn(FormatCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FormatDateTime, PadsSmallYearsAndLateHours) {
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Parts(812, 1, 2, 23, 59, 59)), "0812-01-02 23:59:59");
  // Seven milliseconds must print as "007": without the zeros, "59.7" would read as seven tenths
  // of a second.
  EXPECT_EQ(FormatDateTime("ss.zzz", Parts(812, 1, 2, 23, 59, 59, 7)), "59.007");
}

TEST(LocalNow, AgreesWithTheSystemClock) {
  const std::time_t before = std::time(nullptr);
  const TDateTimeParts now = LocalNow();
  const std::time_t after = std::time(nullptr);
  bool matched = false;
  // The clock may tick between the calls, so the reading has to match any one second from before
  // to after, both included. std::tm counts years from 1900 and months from 0, hence the two
  // additions.
  for (std::time_t t = before; t <= after && !matched; ++t) {
    const std::tm local = *std::localtime(&t);  // no other thread here calls it
    matched = local.tm_year + 1900 == now.Year && local.tm_mon + 1 == now.Month && local.tm_mday == now.Day &&
              local.tm_hour == now.Hour && local.tm_min == now.Minute && local.tm_sec == now.Second;
  }
  EXPECT_TRUE(matched);
  EXPECT_GE(now.Millisecond, 0);
  EXPECT_LE(now.Millisecond, 999);
}

// ---- minutes ----

TEST(IncMinutes, AddsTheHostsWay) {
  const double checkIn = EncodeOleDateTime(Parts(2024, 5, 3, 14, 30));
  // Exact equality is intended: the order is multiply, add, divide, and another order of the same
  // arithmetic could differ in the last bits.
  EXPECT_EQ(IncMinutes(checkIn, -10), (checkIn * 1440 - 10) / 1440);
  ExpectSameParts(DecodeOleDateTime(IncMinutes(checkIn, -10)), Parts(2024, 5, 3, 14, 20));
  ExpectSameParts(DecodeOleDateTime(IncMinutes(checkIn, 600)), Parts(2024, 5, 4, 0, 30));
  ExpectSameParts(DecodeOleDateTime(IncMinutes(checkIn, -15 * 1440)), Parts(2024, 4, 18, 14, 30));
  EXPECT_EQ(IncMinutes(checkIn, 0), checkIn);
}

// ---- date-time texts ----

const TDateTimeParts TextNow = Parts(2024, 6, 15, 10, 20, 30);
// Passed in explicitly, so the table below gives the same results whether or not the process-wide
// formats have been changed.
const TTextFormats HostFormats{"yyyy-MM-dd", "yyyy-MM-dd", "hh:mm:ss", "hh:mm:ss", '-', ':'};

// Expected is read only for accepted rows; refused ones leave it empty.
struct TTextCase {
  const char* Name;
  const char* Text;
  bool Accepted;
  TDateTimeParts Expected;
};

// With 2024 as the current year, years of one or two digits fall between 1974 and 2073: 73 becomes
// 2073 and 74 becomes 1974. Three digits or more are taken as written, so "024" is the year 24.
// Two fields are month and day, so "2024-05" fails as month 2024. A time without a date falls on
// day 0, 1899-12-30. Digits after the point count milliseconds: ".5" is 5, not 500. The time needs
// an hour, and with AM or PM that hour runs from 1 to 12.
const TTextCase TextCases[] = {
    {"DateAndTime", "2024-05-03 14:30", true, Parts(2024, 5, 3, 14, 30)},
    {"DateAloneIsMidnight", "2024-05-03", true, Parts(2024, 5, 3)},
    {"DateWithAnEmptyTime", "2024-05-03 ", true, Parts(2024, 5, 3)},
    {"BlanksAroundAndBetween", "  2024-5-3   14:30:15  ", true, Parts(2024, 5, 3, 14, 30, 15)},
    {"SeparatorAfterTheDay", "2024-05-03-", true, Parts(2024, 5, 3)},
    {"SeparatorAfterTheDayBeforeATime", "2024-05-03- 14:30", true, Parts(2024, 5, 3, 14, 30)},
    {"FirstDay", "0001-01-01", true, Parts(1, 1, 1)},
    {"LastMillisecond", "9999-12-31 23:59:59.999", true, Parts(9999, 12, 31, 23, 59, 59, 999)},
    {"LeapDay", "2024-02-29", true, Parts(2024, 2, 29)},
    {"BeforeTheEpoch", "1899-12-29 12:00", true, Parts(1899, 12, 29, 12)},
    {"TwoDigitYearInThisCentury", "24-05-03", true, Parts(2024, 5, 3)},
    {"TwoDigitYearAtTheWindowStart", "74-01-01", true, Parts(1974, 1, 1)},
    {"TwoDigitYearJustBeforeTheWindow", "73-12-31", true, Parts(2073, 12, 31)},
    {"OneDigitYear", "5-1-2", true, Parts(2005, 1, 2)},
    {"ThreeDigitYearAsWritten", "024-05-03", true, Parts(24, 5, 3)},
    {"FourDigitYearAsWritten", "0024-05-03", true, Parts(24, 5, 3)},
    {"TwoFieldsAreMonthAndDayOfThisYear", "05-03", true, Parts(2024, 5, 3)},
    {"TwoFieldsWithTime", "12-31 23:59", true, Parts(2024, 12, 31, 23, 59)},
    {"HourAlone", "2024-05-03 14", true, Parts(2024, 5, 3, 14)},
    {"PmAfter", "2024-05-03 2:05 PM", true, Parts(2024, 5, 3, 14, 5)},
    {"PmBefore", "2024-05-03 PM 2:05", true, Parts(2024, 5, 3, 14, 5)},
    {"PmInLowerCaseWithoutBlank", "2024-05-03 2:05pm", true, Parts(2024, 5, 3, 14, 5)},
    {"TwelveAmIsMidnight", "2024-05-03 12:00 AM", true, Parts(2024, 5, 3)},
    {"TwelvePmIsNoon", "2024-05-03 12:00 PM", true, Parts(2024, 5, 3, 12)},
    {"AmBeforeWithoutBlank", "2024-05-03 AM12:30", true, Parts(2024, 5, 3, 0, 30)},
    {"Milliseconds", "2024-05-03 14:30:45.123", true, Parts(2024, 5, 3, 14, 30, 45, 123)},
    {"MillisecondsAreANumber", "2024-05-03 14:30:45.5", true, Parts(2024, 5, 3, 14, 30, 45, 5)},
    {"TimeAloneOnTheEpochDay", "14:30", true, Parts(1899, 12, 30, 14, 30)},
    {"TimeAloneWithBlanks", " 9:05:01 ", true, Parts(1899, 12, 30, 9, 5, 1)},
    {"TimeAloneWithPm", "2 PM", true, Parts(1899, 12, 30, 14)},
    {"HourAloneWithoutDate", "14", true, Parts(1899, 12, 30, 14)},

    {"Empty", "", false, {}},
    {"Blanks", "   ", false, {}},
    {"Word", "abc", false, {}},
    {"TrailingText", "2024-05-03 14:30 x", false, {}},
    {"OtherDateSeparator", "2024/05/03", false, {}},
    {"BlanksInsideTheDate", "2024 - 05 - 03", false, {}},
    {"TabIsNoBlank", "2024-05-03\t14:30", false, {}},
    {"IsoTimeMark", "2024-05-03T14:30", false, {}},
    {"MonthThirteen", "2024-13-01", false, {}},
    {"FebruaryThirtieth", "2024-02-30", false, {}},
    {"LeapDayOfACommonYear", "2023-02-29", false, {}},
    {"YearZero", "0000-01-01", false, {}},
    {"FiveDigitYear", "12024-05-03", false, {}},
    {"FiveDigitMonth", "2024-00005-03", false, {}},
    {"SignedYear", "-2024-05-03", false, {}},
    {"TwoFieldsWithSeparatorAfter", "05-03-", false, {}},
    {"TwoFieldsMakingNoDate", "2024-05", false, {}},
    {"Hour24", "2024-05-03 24:00", false, {}},
    {"Minute60", "2024-05-03 23:60", false, {}},
    {"Second60", "2024-05-03 23:59:60", false, {}},
    {"ThousandMilliseconds", "2024-05-03 14:30:00.1000", false, {}},
    {"ThirteenPm", "2024-05-03 13:00 PM", false, {}},
    {"ZeroAm", "2024-05-03 0:30 AM", false, {}},
    {"AmAndPm", "2024-05-03 AM 1:30 PM", false, {}},
    {"HalfDayWithoutHour", "2024-05-03 AM", false, {}},
    {"ColonWithoutMinutes", "2024-05-03 14:", false, {}},
    {"ColonWithoutSeconds", "2024-05-03 14:30:", false, {}},
    {"PointWithoutMilliseconds", "2024-05-03 14:30:00.", false, {}},
    {"MillisecondsWithoutSeconds", "2024-05-03 14:30.5", false, {}},
    {"TimeWithOtherSeparator", "2024-05-03 14.30", false, {}},
};

class DateTimeText : public testing::TestWithParam<TTextCase> {};

TEST_P(DateTimeText, ConvertsOrRefuses) {
  const TTextCase& c = GetParam();
  if (c.Accepted) {
    // The doubles must be equal, not merely close, so the parser's result has to match what
    // EncodeOleDateTime gives for the same parts.
    EXPECT_EQ(StrToDateTime(c.Text, HostFormats, TextNow), EncodeOleDateTime(c.Expected));
  } else {
    try {
      StrToDateTime(c.Text, HostFormats, TextNow);
      ADD_FAILURE() << "accepted: '" << c.Text << "'";
    } catch (const EConvertError& error) {
      // The message quotes the text as it was passed in, with its blanks, as the "Blanks" row
      // shows.
      EXPECT_EQ(error.what(), "'" + std::string(c.Text) + "' is not a valid date and time");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HostFormats, DateTimeText, testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DateTimeText, YearWindowFollowsTheCurrentYear) {
  // 1999: the hundred years from 1949 to 2048.
  EXPECT_EQ(StrToDateTime("48-12-31", HostFormats, Parts(1999, 1, 1)), EncodeOleDateTime(Parts(2048, 12, 31)));
  EXPECT_EQ(StrToDateTime("49-01-01", HostFormats, Parts(1999, 1, 1)), EncodeOleDateTime(Parts(1949, 1, 1)));
  // The missing year comes from the date passed in, here 1999, not from the system clock.
  EXPECT_EQ(StrToDateTime("05-03", HostFormats, Parts(1999, 1, 1)), EncodeOleDateTime(Parts(1999, 5, 3)));
}

TEST(DateTimeText, FieldOrderAndSeparatorsFollowTheFormats) {
  // The date and time separators are both '.', so only the blank shows where the time begins.
  // Reading works with the other three formats left empty. With two fields, the order comes from
  // the date format without its year: "3.5" is the third of May here, while "5/3" is the same day
  // under monthFirst.
  const TTextFormats dayFirst{"dd.MM.yyyy", "", "", "", '.', '.'};
  EXPECT_EQ(StrToDateTime("03.05.2024 14.30", dayFirst, TextNow), EncodeOleDateTime(Parts(2024, 5, 3, 14, 30)));
  EXPECT_EQ(StrToDateTime("3.5", dayFirst, TextNow), EncodeOleDateTime(Parts(2024, 5, 3)));
  const TTextFormats monthFirst{"M/d/yyyy", "", "", "", '/', ':'};
  EXPECT_EQ(StrToDateTime("5/3/24 2:30 PM", monthFirst, TextNow), EncodeOleDateTime(Parts(2024, 5, 3, 14, 30)));
  EXPECT_EQ(StrToDateTime("5/3", monthFirst, TextNow), EncodeOleDateTime(Parts(2024, 5, 3)));
  EXPECT_THROW(StrToDateTime("2024-05-03", monthFirst, TextNow), EConvertError);
}

// The one test that changes the process-wide formats: they stay changed for the process.
TEST(ProcessTextFormats, RegionalUntilTheHostsAreApplied) {
  // This half needs a process in which ApplyProcessTextFormats has not run yet; repeating the test
  // in the same process would fail at the first format check.
  const TTextFormats regional = ProcessTextFormats();
  EXPECT_EQ(regional.ShortDateFormat, "yyyy/M/d");
  EXPECT_EQ(regional.DateSeparator, '/');
  EXPECT_EQ(regional.TimeSeparator, ':');
  EXPECT_EQ(StrToDateTime("2024/5/3 14:30", TextNow), EncodeOleDateTime(Parts(2024, 5, 3, 14, 30)));
  EXPECT_THROW(StrToDateTime("2024-05-03", TextNow), EConvertError);

  ApplyProcessTextFormats();

  const TTextFormats host = ProcessTextFormats();
  EXPECT_EQ(host.ShortDateFormat, "yyyy-MM-dd");
  EXPECT_EQ(host.LongDateFormat, "yyyy-MM-dd");
  EXPECT_EQ(host.ShortTimeFormat, "hh:mm:ss");
  EXPECT_EQ(host.LongTimeFormat, "hh:mm:ss");
  EXPECT_EQ(host.DateSeparator, '-');
  EXPECT_EQ(host.TimeSeparator, ':');
  // From here on, the overloads without formats read the new separators, and the form accepted
  // above, with slashes, is refused. The text gives its year in full, so leaving out the current
  // date does not tie the result to the clock.
  EXPECT_EQ(StrToDateTime("2024-05-03 14:30"), EncodeOleDateTime(Parts(2024, 5, 3, 14, 30)));
  EXPECT_THROW(StrToDateTime("2024/5/3"), EConvertError);
}

}  // namespace
