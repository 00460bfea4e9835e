#include "qt/ChangePasswordFormUnit.h"

#include "forms/SettingsFlowsUnit.h"

TChangePasswordForm::TChangePasswordForm(TSysOption& sysOption, QWidget* owner)
    : TFlowDialog(owner), flow_(ChangePasswordFlowOn(sysOption)) {
  Build(flow_);
}

void ShowChangePasswordDialog(QWidget* owner, TSysOption& sysOption) {
  TChangePasswordForm form(sysOption, owner);
  form.exec();
}
