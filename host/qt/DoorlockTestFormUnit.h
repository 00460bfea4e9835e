#pragma once
// The door lock test dialog's Qt front: built from the dialog's table, each button forwarded to
// the dialog's flow over the host's device and record store.
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/DoorlockTestModelUnit.h"
#include "frame/SysOptionUnit.h"
#include "qt/FlowDialogUnit.h"
#include "platform/DateTimeUnit.h"

// Only its close box closes it.
class TDoorlockTestForm : public TFlowDialog {
  Q_OBJECT

 public:
  // clock: "now", taken once for the initial times and again at each card issue.
  TDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption,
                    TClock clock = LocalNow);

 private:
  TDoorlockTestDeviceModel model_;
  TDoorlockTestFlow flow_;
};
