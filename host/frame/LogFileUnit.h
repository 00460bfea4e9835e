#pragma once
// The one log writer: every call appends one entry "yyyy-mm-dd hh:nn:ss " + message + CR LF
// to the file, opening and closing it each time; every failure is swallowed.
#include <mutex>
#include <string>
#include <string_view>

#include "platform/DateTimeUnit.h"

class TLogFile {
 public:
  explicit TLogFile(std::string fileName, TClock clock = LocalNow);

  // message: text in the ANSI code page, written byte for byte. Never fails towards the caller.
  void WriteLog(std::string_view message) noexcept;

  const std::string& FileName() const { return fileName_; }

 private:
  const std::string fileName_;
  const TClock clock_;
  std::mutex lock_;
};
