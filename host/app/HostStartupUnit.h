#pragma once
// The process-wide objects of start-up, made in order and torn down in reverse: the reader
// settings from Option.ini, the log named after the day of start-up, the system settings and
// the issue-card record store (Client.mdb, or the shared store that Option.ini names), which
// only the door lock program connects. Neither settings object writes anything when it goes.
#include <string>

#include "app/HostContextUnit.h"
#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/DateTimeUnit.h"

class THostStartup {
 public:
  // programFolder: with its trailing separator; every file lies in it. clock: gives the day
  // that names the log file, taken once here.
  explicit THostStartup(const std::string& programFolder, TClock clock = LocalNow);

  THostStartup(const THostStartup&) = delete;
  THostStartup& operator=(const THostStartup&) = delete;

  // Connects the record store as Option.ini says; a store that cannot be opened is logged, and
  // each later operation tries again. The programs that issue no door cards leave it alone.
  void ConnectRecordStore();

  TOption Option;
  TLogFile LogFile;
  TSysOption SysOption;
  TDoorlockRecordManager RecordStore;
  THostContext Context;

 private:
  const std::string programFolder_;
};
