#pragma once
// The process-wide objects of start-up, made in order and torn down in reverse: the reader
// settings from Option.ini, the log named after the day of start-up, the system settings and
// the issue-card record store (Client.mdb, or the shared store that Option.ini names), connected
// in every run mode. Neither settings
// object writes anything when it goes.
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

  TOption Option;
  TLogFile LogFile;
  TSysOption SysOption;
  TDoorlockRecordManager RecordStore;
  THostContext Context;
};
