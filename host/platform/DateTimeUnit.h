#pragma once
// Calendar date-time parts in local time, OLE date-time values (days since 1899-12-30 00:00,
// the fraction being the time of day), text formatting with the host's patterns, and reading
// date-time texts with the process-wide formats.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

struct TDateTimeParts {
  int Year = 1899;
  int Month = 12;
  int Day = 30;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;
};

// The current local date and time.
TDateTimeParts LocalNow();

// A clock that a test can set; the default is LocalNow.
using TClock = std::function<TDateTimeParts()>;

double EncodeOleDateTime(const TDateTimeParts& parts);
TDateTimeParts DecodeOleDateTime(double value);

// Formats with the placeholders yyyy, mm (month), dd, hh, nn (minute), ss, zzz (millisecond);
// every other character is copied as it stands. "yyyy-mm-dd hh:nn:ss" gives 2014-05-27 09:05:01.
std::string FormatDateTime(std::string_view pattern, const TDateTimeParts& parts);

// Adds minutes as (t * 1440 + n) / 1440: product and sum first, one division.
double IncMinutes(double dateTime, int64_t minutes);

// The date and time formats that every conversion without an explicit format uses.
struct TTextFormats {
  std::string ShortDateFormat;
  std::string LongDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  char DateSeparator;
  char TimeSeparator;
};

// The formats in force. Until ApplyProcessTextFormats they are the regional formats of the
// systems the host serves (Chinese, PRC): "yyyy/M/d", "yyyy年M月d日" (GB18030), "H:mm",
// "H:mm:ss", "/" and ":".
TTextFormats ProcessTextFormats();

// Puts the host's own formats in force for the rest of the run: "yyyy-MM-dd" for both date
// formats, "hh:mm:ss" for both time formats, "-" and ":". Nothing reloads the regional ones.
void ApplyProcessTextFormats();

// "'<text>' is not a valid date and time".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a date-time text: optional blanks; a date of year, month and day (in the order of the
// short date format, fields of one to four digits, separated by the date separator, a
// separator after the last field allowed; a one- or two-digit year lies in the hundred years
// that begin 50 years before the current one; two fields are month and day of the current
// year); then after optional blanks an optional time: hours, optionally ":" minutes, then
// optionally ":" seconds and "." milliseconds, with "AM" or "PM" before or after it (the hour
// then 1 to 12); trailing blanks. A date alone is midnight; a text without a date is read as a
// time of day on 1899-12-30. Throws EConvertError for any other text.
double StrToDateTime(std::string_view ansiText, const TTextFormats& formats, const TDateTimeParts& now);
// With the formats in force and the given current date (for the year window).
double StrToDateTime(std::string_view ansiText, const TDateTimeParts& now);
// With the formats in force and the current local date.
double StrToDateTime(std::string_view ansiText);

// The form a record store keeps date-times in: local time to the millisecond.
inline constexpr std::string_view StoredDateTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";

// Reads a stored date-time "yyyy-mm-dd hh:nn:ss.zzz" and the other forms that SQLite's and
// PostgreSQL's date-time functions write or someone types: "T" instead of the blank, the time of
// day left out (midnight), the seconds left out, and a fraction of a second of any length (cut
// to the millisecond). A time zone is not read: the store keeps local times. Throws
// EConvertError ("'<text>' is not a valid date and time") for any other text or a day that does
// not exist.
double ParseStoredDateTime(std::string_view text);
// A date-time in the stored form.
std::string FormatStoredDateTime(double value);
