#pragma once
// The process-wide objects that the main window, the handlers and the drivers share, created
// at start-up before the main window and destroyed after it. The run mode and the device slots
// are set before the request service starts and only read afterwards; the slots do not own
// their devices.
#include "app/RunModeUnit.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "frame/LogFileUnit.h"
#include "frame/OptionUnit.h"
#include "frame/SysOptionUnit.h"
#include "member/BaseMemberUnit.h"
#include "police/BasePoliceUnit.h"

struct THostContext {
  TRunMode RunMode = TRunMode::Police;
  TBasePolice* PoliceDevice = nullptr;
  TBaseDoorlock* DoorlockDevice = nullptr;
  TBaseMember* MemberDevice = nullptr;
  TSysOption& SysOption;
  TOption& Option;
  TLogFile& LogFile;
  TDoorlockRecordManager& RecordStore;
};
