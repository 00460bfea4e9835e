#pragma once
// A log in a temporary folder whose clock stands still, and the entries it is expected to hold.
#include <string>

#include "TempFolder.h"
#include "frame/LogFileUnit.h"

inline const std::string PoliceTestStamp = "2014-05-27 09:05:01 ";

class TStillLog {
 public:
  TStillLog()
      : file_(folder_ / "20140527.LOG"),
        log_(file_.string(), [] { return TDateTimeParts{2014, 5, 27, 9, 5, 1, 0}; }) {}

  TLogFile& Log() { return log_; }
  std::string Text() const { return ReadFileBytes(file_); }

 private:
  TTempFolder folder_;
  std::filesystem::path file_;
  TLogFile log_;
};

// One entry as the log writes it.
inline std::string LogEntry(const std::string& message) { return PoliceTestStamp + message + "\r\n"; }
