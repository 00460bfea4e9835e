#include "qt/CheckPasswordFormUnit.h"

#include "forms/SettingsFlowsUnit.h"

TCheckPasswordForm::TCheckPasswordForm(TSysOption& sysOption, QWidget* owner)
    : TFlowDialog(owner), flow_(CheckPasswordFlowOn(sysOption)) {
  Build(flow_);
}

bool CheckAdminPassword(QWidget* owner, TSysOption& sysOption) {
  TCheckPasswordForm form(sysOption, owner);
  return form.exec() == QDialog::Accepted;
}
