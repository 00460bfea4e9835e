#include "app/HostStartupUnit.h"

namespace {

// The log is named after the day of start-up and keeps that name past midnight.
std::string LogFileName(const std::string& programFolder, const TClock& clock) {
  return programFolder + FormatDateTime("yyyymmdd", clock()) + ".LOG";
}

}  // namespace

THostStartup::THostStartup(const std::string& programFolder, TClock clock)
    : Option(programFolder + "Option.ini"),
      // Option is loaded before the log is made: the first step of start-up.
      LogFile((Option.Load(), LogFileName(programFolder, clock)), clock),
      SysOption(programFolder + "Option.ini"),
      RecordStore(LogFile),
      Context{.SysOption = SysOption, .Option = Option, .LogFile = LogFile, .RecordStore = RecordStore},
      programFolder_(programFolder) {
  SysOption.Load();
  LogFile.SetKeepDays(SysOption.LogKeepDays);
}

void THostStartup::ConnectRecordStore() { RecordStore.Connect(programFolder_, Option.RecordStore()); }
