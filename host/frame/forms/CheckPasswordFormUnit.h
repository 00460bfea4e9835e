#pragma once
// The administrator password prompt. It keeps no count of failed attempts: each wrong entry
// shows the message again and the prompt stays open until the right entry or Cancel.
#include <QDialog>

#include "frame/SysOptionUnit.h"

class TCheckPasswordForm : public QDialog {
  Q_OBJECT

 public:
  TCheckPasswordForm(TSysOption& sysOption, QWidget* owner);

 private:
  // Closes with OK when the trimmed entry matches the stored password; otherwise tells the
  // user and puts the focus back into the entry, its text as typed.
  void btnOKClick();

  TSysOption& sysOption_;
};

// Shows the prompt modally; true exactly when it was closed with OK.
bool CheckAdminPassword(QWidget* owner, TSysOption& sysOption);
