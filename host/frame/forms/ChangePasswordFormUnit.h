#pragma once
// The change of the administrator password: both entries must trim to the same text, which is
// then stored as a salted hash and saved to Option.ini.
#include <QDialog>

#include "frame/SysOptionUnit.h"

class TChangePasswordForm : public QDialog {
  Q_OBJECT

 public:
  TChangePasswordForm(TSysOption& sysOption, QWidget* owner);

 private:
  // Differing entries: tells the user, the dialog stays open. Equal entries: the new stored
  // form goes into SysOption at once, then to the file; a failing save propagates (the dialog
  // stays open, the new password stays in effect).
  void btnOKClick();

  TSysOption& sysOption_;
};

// Shows the dialog modally.
void ShowChangePasswordDialog(QWidget* owner, TSysOption& sysOption);
