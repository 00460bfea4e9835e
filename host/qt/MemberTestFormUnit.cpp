#include "qt/MemberTestFormUnit.h"

TMemberTestForm::TMemberTestForm(TBaseMember& device, QWidget* owner)
    : TFlowDialog(owner), model_(device), flow_(model_) {
  Build(flow_);
}

void ShowMemberTestForm(QWidget* owner, TBaseMember& device) {
  TMemberTestForm form(device, owner);
  form.exec();
}
