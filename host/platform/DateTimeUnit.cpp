#include "platform/DateTimeUnit.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace {

constexpr int64_t MillisecondsPerDay = 24 * 60 * 60 * 1000;
// Day numbers counted from 1970-01-01; the OLE count starts at 1899-12-30.
constexpr int64_t OleEpochDay = -25569;
// 0001-01-01 and 9999-12-31 as OLE days: the range a date-time value can hold.
constexpr int64_t FirstOleDay = -693593;
constexpr int64_t LastOleDay = 2958465;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, TDateTimeParts& parts) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  parts.Day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  parts.Month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  parts.Year = static_cast<int>(yearOfEra + era * 400 + (parts.Month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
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
  if (digits.size() < static_cast<std::size_t>(width)) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

TDateTimeParts LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  TDateTimeParts parts;
  parts.Year = local.tm_year + 1900;
  parts.Month = local.tm_mon + 1;
  parts.Day = local.tm_mday;
  parts.Hour = local.tm_hour;
  parts.Minute = local.tm_min;
  // A leap second shows as :60; the OLE value has no room for it.
  parts.Second = local.tm_sec > 59 ? 59 : local.tm_sec;
  parts.Millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return parts;
}

double EncodeOleDateTime(const TDateTimeParts& parts) {
  if (!IsValid(parts)) throw std::out_of_range("Invalid date or time");
  const int64_t days = DaysFromCivil(parts.Year, parts.Month, parts.Day) - OleEpochDay;
  const int64_t milliseconds =
      ((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * int64_t{1000} + parts.Millisecond;
  const double timeOfDay = static_cast<double>(milliseconds) / MillisecondsPerDay;
  // Before the epoch the whole days count down while the time of day still counts up:
  // 1899-12-29 12:00 is -1.5.
  return days >= 0 ? days + timeOfDay : days - timeOfDay;
}

TDateTimeParts DecodeOleDateTime(double value) {
  if (!std::isfinite(value) || value < FirstOleDay - 1 || value >= LastOleDay + 1)
    throw std::out_of_range("Invalid date-time value");
  const double wholeDays = std::trunc(value);
  int64_t days = static_cast<int64_t>(wholeDays);
  int64_t milliseconds = std::llround(std::fabs(value - wholeDays) * MillisecondsPerDay);
  if (milliseconds >= MillisecondsPerDay) {  // rounded up to the next midnight
    milliseconds -= MillisecondsPerDay;
    days += value < 0 ? -1 : 1;
  }
  if (days < FirstOleDay || days > LastOleDay) throw std::out_of_range("Invalid date-time value");
  TDateTimeParts parts;
  CivilFromDays(days + OleEpochDay, parts);
  parts.Millisecond = static_cast<int>(milliseconds % 1000);
  parts.Second = static_cast<int>(milliseconds / 1000 % 60);
  parts.Minute = static_cast<int>(milliseconds / 60000 % 60);
  parts.Hour = static_cast<int>(milliseconds / 3600000);
  return parts;
}

std::string FormatDateTime(std::string_view pattern, const TDateTimeParts& parts) {
  struct TPlaceholder {
    std::string_view Text;
    int TDateTimeParts::*Field;
    int Width;
  };
  static constexpr TPlaceholder placeholders[] = {
      {"yyyy", &TDateTimeParts::Year, 4},  {"mm", &TDateTimeParts::Month, 2},  {"dd", &TDateTimeParts::Day, 2},
      {"hh", &TDateTimeParts::Hour, 2},    {"nn", &TDateTimeParts::Minute, 2}, {"ss", &TDateTimeParts::Second, 2},
  };
  std::string out;
  while (!pattern.empty()) {
    const TPlaceholder* found = nullptr;
    for (const TPlaceholder& placeholder : placeholders)
      if (pattern.starts_with(placeholder.Text)) found = &placeholder;
    if (found != nullptr) {
      AppendNumber(out, parts.*(found->Field), found->Width);
      pattern.remove_prefix(found->Text.size());
    } else {
      out += pattern.front();
      pattern.remove_prefix(1);
    }
  }
  return out;
}
