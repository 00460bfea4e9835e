#pragma once
// The change of the administrator password on the Qt front: both entries must trim to the same
// text, which is then stored as a salted hash and saved to Option.ini.
#include "forms/ChangePasswordRulesUnit.h"
#include "frame/SysOptionUnit.h"
#include "qt/FlowDialogUnit.h"

class TChangePasswordForm : public TFlowDialog {
  Q_OBJECT

 public:
  TChangePasswordForm(TSysOption& sysOption, QWidget* owner);

 private:
  TChangePasswordFlow flow_;
};
