#pragma once
// Calendar date-time parts in local time, OLE date-time values (days since 1899-12-30 00:00,
// the fraction being the time of day) and text formatting with the host's patterns.
#include <functional>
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

// Formats with the placeholders yyyy, mm (month), dd, hh, nn (minute), ss; every other
// character is copied as it stands. "yyyy-mm-dd hh:nn:ss" gives 2014-05-27 09:05:01.
std::string FormatDateTime(std::string_view pattern, const TDateTimeParts& parts);
