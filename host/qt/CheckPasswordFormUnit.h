#pragma once
// The administrator password prompt on the Qt front. It keeps no count of failed attempts: each
// wrong entry shows the message again and the prompt stays open until the right entry or Cancel.
#include "forms/CheckPasswordRulesUnit.h"
#include "frame/SysOptionUnit.h"
#include "qt/FlowDialogUnit.h"

class TCheckPasswordForm : public TFlowDialog {
  Q_OBJECT

 public:
  TCheckPasswordForm(TSysOption& sysOption, QWidget* owner);

 private:
  TCheckPasswordFlow flow_;
};
