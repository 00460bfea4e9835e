#pragma once
// The process-wide objects that the main window, the handlers and the drivers share, created
// by the program entry before the main window and destroyed after it. The device slot does not
// own its device.
#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "frame/SysOptionUnit.h"
#include "police/BasePoliceUnit.h"

struct THostContext {
  // 1 door lock, 2 police, 3 member card; this program always runs 2.
  int RunMode = 2;
  TBasePolice* PoliceDevice = nullptr;
  TSysOption& SysOption;
  TOption& Option;
  TLogFile& LogFile;
};
