#pragma once
// The PC/SC member-card device's options dialog on the Qt front: the readers the smart-card
// service sees, the reader the device works with and the UID of the card on it, and whether
// member.key is in use. It changes nothing.
#include <functional>

#include "forms/PcscMemberOptionsRulesUnit.h"
#include "qt/FlowDialogUnit.h"
#include "member/PcscMemberUnit.h"

class TPcscMemberOptionsForm : public TFlowDialog {
  Q_OBJECT

 public:
  // status: asked when the dialog opens and at each click of the refresh button.
  TPcscMemberOptionsForm(std::function<TPcscMemberStatus()> status, QWidget* owner);

 private:
  TPcscMemberOptionsFlow flow_;
};
