#pragma once
// The member test dialog: reads and writes a member card by hand.
#include "member/BaseMemberUnit.h"

class QWidget;

// Shows the dialog modally and destroys it when it closes.
void ShowMemberTestForm(QWidget* owner, TBaseMember& device);
