#pragma once
// The door lock test dialog: drives the encoder by hand and issues a card with the same
// bookkeeping as a request.
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "frame/LogFileUnit.h"
#include "frame/SysOptionUnit.h"

class QWidget;

// Shows the dialog modally and destroys it when it closes.
void ShowDoorlockTestForm(QWidget* owner, TBaseDoorlock& device, TDoorlockRecordManager& store,
                          const TSysOption& sysOption, TLogFile& logFile);
