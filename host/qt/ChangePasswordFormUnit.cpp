#include "qt/ChangePasswordFormUnit.h"

#include "forms/SettingsFlowsUnit.h"

TChangePasswordForm::TChangePasswordForm(TSysOption& sysOption, QWidget* owner)
    : TFlowDialog(owner), flow_(ChangePasswordFlowOn(sysOption)) {
  Build(flow_);
}
