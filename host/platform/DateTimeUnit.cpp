/*
 * Converts dates and times between calendar fields, OLE values (days from 1899-12-30 with the time
 * of day as a fraction) and text. TDateTimeParts is the middle form: the text readers fill it,
 * IsValid checks it and EncodeOleDateTime makes the number, while DecodeOleDateTime leads back to
 * the fields that FormatDateTime prints. StrToDateTime follows the separators and field order of a
 * TTextFormats, whereas ParseStoredDateTime reads one fixed layout. The formats in force are
 * shared between threads under textFormatsLock, and changing them changes how later calls that
 * pass no formats read their text.
 */
#include "platform/DateTimeUnit.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "common/WholeNumber.h"
#include "platform/CodePage.h"

namespace {

constexpr int64_t MillisecondsPerDay = 24 * 60 * 60 * 1000;
// Day numbers counted from 1970-01-01; the OLE count starts at 1899-12-30.
constexpr int64_t OleEpochDay = -25569;
// 0001-01-01 and 9999-12-31 as OLE days: the range a date-time value can hold.
constexpr int64_t FirstOleDay = -693593;
constexpr int64_t LastOleDay = 2958465;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  year -= month <= 2;
  // An era is 400 years, or 146097 days. Division cuts towards zero, so a negative year is moved
  // down first to land in the right era.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01 itself the era is 4 and the
  // day of the era 135080, and 584388 + 135080 - 719468 is 0.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, with the same eras and years from March. It sets the date fields
// only and leaves the time of day alone.
void CivilFromDays(int64_t days, TDateTimeParts& parts) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  // Taking out the leap days first makes each year 365 days long, so that the plain division finds
  // the year.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  parts.Day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  parts.Month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  // January and February were counted with the year before, so they get their year back here.
  parts.Year = static_cast<int>(yearOfEra + era * 400 + (parts.Month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table and must be from 1 to 12; IsValid tests it before it calls this.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValid(const TDateTimeParts& parts) {
  return parts.Year >= 1 && parts.Year <= 9999 && parts.Month >= 1 && parts.Month <= 12 && parts.Day >= 1 &&
         parts.Day <= DaysInMonth(parts.Year, parts.Month) && parts.Hour >= 0 && parts.Hour <= 23 &&
         parts.Minute >= 0 && parts.Minute <= 59 && parts.Second >= 0 && parts.Second <= 59 &&
         parts.Millisecond >= 0 && parts.Millisecond <= 999;
}

void AppendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  // Short numbers are padded with zeros on the left, so year 33 at width 4 gives 0033. A longer
  // number is written in full, never cut.
  if (digits.size() < static_cast<std::size_t>(width)) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

TDateTimeParts LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // These variants fill the caller's own structure; plain localtime may share one buffer between
  // threads.
  tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  TDateTimeParts parts;
  // The C library counts years from 1900 and months from 0.
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  // A leap second shows as :60; the OLE value has no room for it.
  parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Taken from the same clock reading as the seconds, so the two belong to one instant.
  parts.Millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return parts;
}

double EncodeOleDateTime(const TDateTimeParts& parts) {
  // Checked before any arithmetic, so an impossible date such as February 30 throws instead of
  // sliding into March.
  if (!IsValid(parts)) throw std::out_of_range("Invalid date or time");
  const int64_t days = DaysFromCivil(parts.Year, parts.Month, parts.Day) - OleEpochDay;
  const int64_t milliseconds =
      ((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * int64_t{1000} + parts.Millisecond;
  // Noon is 43200000 of 86400000 milliseconds, so it gives 0.5.
  const double timeOfDay = static_cast<double>(milliseconds) / MillisecondsPerDay;
  // Before the epoch the whole days count down while the time of day still counts up:
  // 1899-12-29 12:00 is -1.5.
  return days >= 0 ? days + timeOfDay : days - timeOfDay;
}

TDateTimeParts DecodeOleDateTime(double value) {
  // This also keeps the cast to an integer within range. The lower limit lies a day further down
  // because the fraction of an early date is subtracted: noon on 0001-01-01 is -693593.5.
  if (!std::isfinite(value) || value < FirstOleDay - 1 || value >= LastOleDay + 1)
    throw std::out_of_range("Invalid date-time value");
  // Cutting towards zero undoes the encoding on both sides of the epoch: -1.25 is day -1 at 06:00,
  // that is 1899-12-29 06:00.
  const double wholeDays = std::trunc(value);
  int64_t days = static_cast<int64_t>(wholeDays);
  // A double seldom holds the fraction exactly, so it is rounded; cutting it off could lose a
  // millisecond.
  int64_t milliseconds = std::llround(std::fabs(value - wholeDays) * MillisecondsPerDay);
  if (milliseconds >= MillisecondsPerDay) {  // rounded up to the next midnight
    milliseconds -= MillisecondsPerDay;
    days += value < 0 ? -1 : 1;
  }
  // The first check left a day to spare at the lower end: -693594.0 passes it but lies before
  // 0001-01-01 and is refused here.
  if (days < FirstOleDay || days > LastOleDay) throw std::out_of_range("Invalid date-time value");
  TDateTimeParts parts;
  // Adding the offset turns a count from 1899-12-30 into one from 1970-01-01, which CivilFromDays
  // expects.
  CivilFromDays(days + OleEpochDay, parts);
  parts.Millisecond = static_cast<int>(milliseconds % 1000);
  parts.Second = static_cast<int>(milliseconds / 1000 % 60);
  parts.Minute = static_cast<int>(milliseconds / 60000 % 60);
  // No remainder is needed, as less than a whole day is left.
  parts.Hour = static_cast<int>(milliseconds / 3600000);
  return parts;
}

// Months are "mm" and minutes "nn", so the letters differ from those in the TTextFormats patterns,
// where "M" is the month and "mm" the minutes.
std::string FormatDateTime(std::string_view pattern, const TDateTimeParts& parts) {
  struct TPlaceholder {
    std::string_view Text;
    int TDateTimeParts::*Field;
    int Width;
  };
  static constexpr TPlaceholder placeholders[] = {
      {"yyyy", &TDateTimeParts::Year, 4},  {"mm", &TDateTimeParts::Month, 2},  {"dd", &TDateTimeParts::Day, 2},
      {"hh", &TDateTimeParts::Hour, 2},    {"nn", &TDateTimeParts::Minute, 2}, {"ss", &TDateTimeParts::Second, 2},
      {"zzz", &TDateTimeParts::Millisecond, 3},
  };
  std::string out;
  while (!pattern.empty()) {
    const TPlaceholder* found = nullptr;
    // No two placeholders can match at the same place, so their order in the table does not
    // matter.
    for (const TPlaceholder& placeholder : placeholders)
      if (pattern.starts_with(placeholder.Text)) found = &placeholder;
    if (found != nullptr) {
      AppendNumber(out, parts.*(found->Field), found->Width);
      pattern.remove_prefix(found->Text.size());
    } else {
      // Whatever is no placeholder is copied as it stands, a lone "y" or "d" included.
      out += pattern.front();
      pattern.remove_prefix(1);
    }
  }
  return out;
}

double IncMinutes(double dateTime, int64_t minutes) {
  // A day has 1440 minutes: 2.5 plus 30 minutes is (3600 + 30) / 1440, or about 2.5208.
  return (dateTime * 1440 + static_cast<double>(minutes)) / 1440;
}

namespace {

TTextFormats RegionalTextFormats() {
  // The long date holds Chinese characters and is converted, since the host's internal text is in
  // the ANSI code page.
  return TTextFormats{"yyyy/M/d", Utf8ToAnsi(u8"yyyy'年'M'月'd'日'"), "H:mm", "H:mm:ss", '/', ':'};
}

// Set on the main thread before the request service starts, read by connection threads.
std::mutex textFormatsLock;

// Returns a reference to the shared value, so the caller must hold textFormatsLock for as long as
// it uses it.
TTextFormats& TextFormatsInForce() {
  static TTextFormats formats = RegionalTextFormats();
  return formats;
}

enum class TDateOrder { YearMonthDay, MonthDayYear, DayMonthYear };

// The order of the fields in a short date format: that of its first year, month or day letter.
TDateOrder DateOrderOf(std::string_view shortDateFormat) {
  // "yyyy/M/d" gives year first. A format without any of these letters counts as year first too.
  for (char c : shortDateFormat) {
    if (c == 'y' || c == 'Y') return TDateOrder::YearMonthDay;
    if (c == 'm' || c == 'M') return TDateOrder::MonthDayYear;
    if (c == 'd' || c == 'D') return TDateOrder::DayMonthYear;
  }
  return TDateOrder::YearMonthDay;
}

// Only the year window may widen a two-digit year; a year written with three or four digits is
// taken as written.
constexpr int CenturyWindowYears = 50;
// The limit also keeps a field below 10000, so reading it cannot overflow an int.
constexpr int MostDigitsInAField = 4;

int YearInWindow(int twoDigitYear, int currentYear) {
  // With 2024 as the current year the window starts at 1974: 74 becomes 1974, while 73 would be
  // 1973 and moves on to 2073.
  const int windowStart = currentYear - CenturyWindowYears;
  int year = windowStart / 100 * 100 + twoDigitYear;
  if (year < windowStart) year += 100;
  return year;
}

// Reads a date-time text from left to right.
class TDateTimeScanner {
 public:
  // Only a view is kept, so the text must outlive the scanner.
  explicit TDateTimeScanner(std::string_view text) : text_(text) {}

  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }

  bool AtEnd() const { return at_ == text_.size(); }

  // Moves on only when the character matches, so callers can also use it to test for an optional
  // part.
  bool Char(char expected) {
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }

  // One to four decimal digits.
  bool Number(int& value, int& digitCount) {
    value = 0;
    digitCount = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // A fifth digit fails the whole number instead of being left for the next field.
      if (++digitCount > MostDigitsInAField) return false;
      value = value * 10 + (text_[at_] - '0');
      ++at_;
    }
    return digitCount > 0;
  }

  bool Number(int& value) {
    int digitCount;
    return Number(value, digitCount);
  }

  // A word compared without regard to case.
  bool Word(std::string_view word) {
    // The word must be given in capitals, as only the text's letters are raised. The position
    // moves only after a full match.
    if (text_.size() - at_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = text_[at_ + i];
      const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (upper != word[i]) return false;
    }
    at_ += word.size();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// A date whose fields make a valid date.
bool ScanDate(TDateTimeScanner& scanner, const TTextFormats& formats, int currentYear, TDateTimeParts& parts) {
  scanner.SkipBlanks();
  int first, second, third, firstDigits, secondDigits, thirdDigits;
  if (!scanner.Number(first, firstDigits) || !scanner.Char(formats.DateSeparator) ||
      !scanner.Number(second, secondDigits))
    return false;
  const TDateOrder order = DateOrderOf(formats.ShortDateFormat);
  // A second separator tells a full date from one without a year.
  if (scanner.Char(formats.DateSeparator)) {
    if (!scanner.Number(third, thirdDigits)) return false;
    int yearDigits = thirdDigits;
    if (order == TDateOrder::YearMonthDay) {
      parts.Year = first;
      parts.Month = second;
      parts.Day = third;
      yearDigits = firstDigits;
    } else if (order == TDateOrder::MonthDayYear) {
      parts.Year = third;
      parts.Month = first;
      parts.Day = second;
    } else {
      parts.Year = third;
      parts.Month = second;
      parts.Day = first;
    }
    // The digits written decide, not the value: "05" goes through the window, while "0005" stays
    // year 5.
    if (yearDigits <= 2) parts.Year = YearInWindow(parts.Year, currentYear);
    // One separator after a full date is accepted and dropped; the result is not needed.
    scanner.Char(formats.DateSeparator);
  } else {
    // Without a year the current one is taken, and only a day-first order puts the day before the
    // month.
    parts.Year = currentYear;
    parts.Month = order == TDateOrder::DayMonthYear ? second : first;
    parts.Day = order == TDateOrder::DayMonthYear ? first : second;
  }
  return IsValid(parts);
}

enum class THalfDay { None, Morning, Afternoon };

THalfDay ScanHalfDay(TDateTimeScanner& scanner) {
  if (scanner.Word("AM")) return THalfDay::Morning;
  if (scanner.Word("PM")) return THalfDay::Afternoon;
  return THalfDay::None;
}

// A time of day up to the end of the text.
bool ScanTime(TDateTimeScanner& scanner, const TTextFormats& formats, TDateTimeParts& parts) {
  scanner.SkipBlanks();
  // The mark may stand before the hour or after the time, so it is looked for in both places.
  THalfDay halfDay = ScanHalfDay(scanner);
  if (halfDay != THalfDay::None) scanner.SkipBlanks();
  int hour, minute = 0, second = 0, millisecond = 0;
  if (!scanner.Number(hour)) return false;
  if (scanner.Char(formats.TimeSeparator)) {
    if (!scanner.Number(minute)) return false;
    if (scanner.Char(formats.TimeSeparator)) {
      if (!scanner.Number(second)) return false;
      // The digits are taken as a count of milliseconds, so ".5" is 5 here, while ReadMilliseconds
      // makes 500 of it.
      if (scanner.Char('.') && !scanner.Number(millisecond)) return false;
    }
  }
  // Looked for only when none came first, so in "AM 3:00 PM" the second mark is left over and
  // fails the end test.
  if (halfDay == THalfDay::None) {
    scanner.SkipBlanks();
    halfDay = ScanHalfDay(scanner);
  }
  if (halfDay != THalfDay::None) {
    if (hour < 1 || hour > 12) return false;
    // The remainder turns 12 into 0, so 12 AM is hour 0, 12 PM is 12 and 3 PM is 15.
    hour = hour % 12 + (halfDay == THalfDay::Afternoon ? 12 : 0);
  }
  scanner.SkipBlanks();
  if (!scanner.AtEnd()) return false;
  // The fields are set only once the whole text has been read; IsValid then refuses values such as
  // hour 24 or minute 60.
  parts.Hour = hour;
  parts.Minute = minute;
  parts.Second = second;
  parts.Millisecond = millisecond;
  return IsValid(parts);
}

bool TryStrToDateTime(std::string_view text, const TTextFormats& formats, int currentYear, double& value) {
  TDateTimeParts parts;
  // The text is first read as a date with an optional time. If that fails, it is read again from
  // the start as a time alone, so "10:30" still gives a value.
  TDateTimeScanner withDate(text);
  bool read = ScanDate(withDate, formats, currentYear, parts);
  if (read) {
    withDate.SkipBlanks();
    read = withDate.AtEnd() || ScanTime(withDate, formats, parts);
  }
  if (!read) {
    // The failed attempt may have left date fields behind, so they are reset before the second
    // one.
    parts = TDateTimeParts{};  // a time of day on 1899-12-30
    TDateTimeScanner timeOnly(text);
    read = ScanTime(timeOnly, formats, parts);
  }
  if (!read) return false;
  value = EncodeOleDateTime(parts);
  return true;
}

}  // namespace

TTextFormats ProcessTextFormats() {
  std::lock_guard guard(textFormatsLock);
  // Returns a copy, which the caller can use after the lock is released.
  return TextFormatsInForce();
}

void ApplyProcessTextFormats() {
  std::lock_guard guard(textFormatsLock);
  // The date separator becomes a hyphen, so from here on "2024/05/01" is no longer read by the
  // calls that use the formats in force.
  TextFormatsInForce() = TTextFormats{"yyyy-MM-dd", "yyyy-MM-dd", "hh:mm:ss", "hh:mm:ss", '-', ':'};
}

double StrToDateTime(std::string_view ansiText, const TTextFormats& formats, const TDateTimeParts& now) {
  double value;
  // Only the year of now is used, for a date without a year and for the two-digit window.
  if (!TryStrToDateTime(ansiText, formats, now.Year, value))
    throw EConvertError("'" + std::string(ansiText) + "' is not a valid date and time");
  return value;
}

double StrToDateTime(std::string_view ansiText, const TDateTimeParts& now) {
  return StrToDateTime(ansiText, ProcessTextFormats(), now);
}

double StrToDateTime(std::string_view ansiText) { return StrToDateTime(ansiText, LocalNow()); }

namespace {

// Takes exactly the given number of characters. On failure both the text and the value stay as
// they were.
bool ReadDigits(std::string_view& text, std::size_t digits, int& value) {
  if (text.size() < digits) return false;
  const std::optional<int> read = ParseWholeNumber<int>(text.substr(0, digits));
  if (!read) return false;
  value = *read;
  text.remove_prefix(digits);
  return true;
}

bool ReadChar(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

// The digits of a fraction of a second, as whole milliseconds: database servers print up to
// microseconds, and what lies below the millisecond is cut off, as the stored form keeps none.
bool ReadMilliseconds(std::string_view& text, int& milliseconds) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return false;
  // ".5" keeps one digit and is scaled to 500; ".123456" keeps 123 and skips the other three
  // digits.
  const std::size_t kept = digits < 3 ? digits : 3;
  if (!ReadDigits(text, kept, milliseconds)) return false;
  text.remove_prefix(digits - kept);
  for (std::size_t scale = kept; scale < 3; ++scale) milliseconds *= 10;
  return true;
}

}  // namespace

std::string FormatStoredDateTime(double value) {
  // Decoding rounds to the nearest millisecond and throws std::out_of_range for a value outside
  // the years 1 to 9999.
  return FormatDateTime(StoredDateTimeFormat, DecodeOleDateTime(value));
}

double ParseStoredDateTime(std::string_view text) {
  // The message quotes the whole text, because rest shrinks as the fields are read.
  const auto invalid = [text] { return EConvertError("'" + std::string(text) + "' is not a valid date and time"); };
  std::string_view rest = text;
  TDateTimeParts parts;
  if (!ReadDigits(rest, 4, parts.Year) || !ReadChar(rest, '-') || !ReadDigits(rest, 2, parts.Month) ||
      !ReadChar(rest, '-') || !ReadDigits(rest, 2, parts.Day))
    throw invalid();
  // A date alone means midnight, and seconds or a fraction that are not written count as 0.
  parts.Hour = parts.Minute = parts.Second = parts.Millisecond = 0;
  if (ReadChar(rest, ' ') || ReadChar(rest, 'T')) {
    // Once a blank or "T" follows the date, the hour and minute are required; the seconds may be
    // missing.
    if (!ReadDigits(rest, 2, parts.Hour) || !ReadChar(rest, ':') || !ReadDigits(rest, 2, parts.Minute))
      throw invalid();
    if (ReadChar(rest, ':')) {
      if (!ReadDigits(rest, 2, parts.Second)) throw invalid();
      if (ReadChar(rest, '.') && !ReadMilliseconds(rest, parts.Millisecond)) throw invalid();
    }
  }
  // Anything left over, such as a zone suffix "Z", is refused. Checking the fields here makes a
  // bad date an EConvertError, before EncodeOleDateTime would throw std::out_of_range.
  if (!rest.empty() || !IsValid(parts)) throw invalid();
  return EncodeOleDateTime(parts);
}
