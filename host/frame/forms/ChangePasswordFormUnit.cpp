/*
 * Connects the OK button to ChangePasswordOK, which judges the two entries and calls back to store
 * an agreed password. The outcome then supplies the message and decides whether the dialog closes.
 */
#include "frame/forms/ChangePasswordFormUnit.h"

#include <QPushButton>

#include "forms/ChangePasswordRulesUnit.h"
#include "frame/AdminPasswordUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "platform/CodePage.h"

TChangePasswordForm::TChangePasswordForm(TSysOption& sysOption, QWidget* owner)
    : QDialog(owner), sysOption_(sysOption) {
  BuildDialog(this, ChangePasswordFormTable());
  // The button is found by name, so BuildDialog must have run. RunGuarded shows an exception from
  // the click in an error box and keeps it out of Qt's event loop.
  connect(findChild<QPushButton*>(QStringLiteral("btnOK")), &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  TQtFormView(*this).Focus("edtPswd");
}

void TChangePasswordForm::btnOKClick() {
  TQtFormView view(*this);
  const TChangePasswordOutcome outcome =
      ChangePasswordOK(view.Text("edtPswd"), view.Text("edtConfirmPswd"), [this](std::string_view password) {
        // Converted to the ANSI code page before hashing, as the password check converts its
        // entry; with different encodings a password with non-ASCII characters would not verify.
        sysOption_.SetPassword(MakeStoredPassword(Utf8ToAnsi(password)));
        sysOption_.Save();
      });
  view.ShowMessage(outcome.Message);
  if (outcome.Accept) accept();
}

void ShowChangePasswordDialog(QWidget* owner, TSysOption& sysOption) {
  TChangePasswordForm form(sysOption, owner);
  form.exec();
}
