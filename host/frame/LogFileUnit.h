#pragma once
// The one log writer: every call appends one entry "yyyy-mm-dd hh:nn:ss " + message + CR LF
// to the file, opening and closing it each time; every failure is swallowed. With a number of
// days to keep, it also deletes its own older day logs ("yyyymmdd.LOG" beside the file).
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTimeUnit.h"

class TLogFile {
 public:
  explicit TLogFile(std::string fileName, TClock clock = LocalNow);

  // message: text in the ANSI code page, written byte for byte. Never fails towards the caller.
  void WriteLog(std::string_view message) noexcept;

  // Keeps the day logs of the last keepDays days besides today's (0 or less: every log). Deletes
  // the older ones now and again at the first entry of each new day, one entry per deletion.
  void SetKeepDays(int32_t keepDays) noexcept;

  const std::string& FileName() const { return fileName_; }

 private:
  // Both with lock_ held.
  void Append(const TDateTimeParts& now, std::string_view message);
  void DeleteOldDayLogs(const TDateTimeParts& now);

  const std::string fileName_;
  const TClock clock_;
  std::mutex lock_;
  int32_t keepDays_ = 0;
  // The day of the last look for old logs, as days since 1899-12-30.
  std::optional<int64_t> lastLookDay_;
};
