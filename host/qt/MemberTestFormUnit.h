#pragma once
// The member test dialog's Qt front: built from the dialog's table, each button forwarded to the
// dialog's flow over the member device.
#include "qt/FlowDialogUnit.h"
#include "member/BaseMemberUnit.h"
#include "member/MemberTestModelUnit.h"

// Only its close box closes it.
class TMemberTestForm : public TFlowDialog {
  Q_OBJECT

 public:
  TMemberTestForm(TBaseMember& device, QWidget* owner);

 private:
  TMemberTestDeviceModel model_;
  TMemberTestFlow flow_;
};
