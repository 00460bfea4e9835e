#include "qt/CheckPasswordFormUnit.h"

#include "forms/SettingsFlowsUnit.h"

TCheckPasswordForm::TCheckPasswordForm(TSysOption& sysOption, QWidget* owner)
    : TFlowDialog(owner), flow_(CheckPasswordFlowOn(sysOption)) {
  Build(flow_);
}
