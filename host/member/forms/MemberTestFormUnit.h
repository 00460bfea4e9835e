#pragma once
// The member test dialog: lets an operator open and close the device's port, make it beep, read
// a card (its number and password are shown) and write a card number, straight on the member
// device. It logs nothing and shows no messages: what the device returns is what it shows.
#include <cstdint>

#include "frame/forms/CloseBoxDialogUnit.h"
#include "member/BaseMemberUnit.h"

class QComboBox;
class QLineEdit;

// Only its close box closes it.
class TMemberTestForm : public TCloseBoxDialog {
  Q_OBJECT

 public:
  TMemberTestForm(TBaseMember& device, QWidget* owner);

 private:
  // -1 (hotel member card) when the box reads exactly its first item, 11 (alliance card) for
  // any other text, typed or empty.
  int32_t Channel() const;
  // Overwrites both boxes with what the device returned, whatever its result.
  void ReadCardBtnClick();
  // Writes the card-number box's text, empty or not; the result is not shown.
  void WriteCardBtnClick();

  TBaseMember& device_;
  QComboBox* ChannelCmb_;
  QLineEdit* CardNoEdit_;
  QLineEdit* PasswordEdit_;
};

// Shows the dialog modally and destroys it when it closes.
void ShowMemberTestForm(QWidget* owner, TBaseMember& device);
