#include "qt/MemberTestFormUnit.h"

TMemberTestForm::TMemberTestForm(TBaseMember& device, QWidget* owner)
    : TFlowDialog(owner), model_(device), flow_(model_) {
  Build(flow_);
}
