/*
 * Asks for the administrator password in a modal dialog and reports whether it was right. Each
 * click on OK passes the entry through CheckPasswordOK to VerifyPassword; a wrong one leaves the
 * dialog open for another try.
 */
#include "frame/forms/CheckPasswordFormUnit.h"

#include <QPushButton>

#include "forms/CheckPasswordRulesUnit.h"
#include "frame/AdminPasswordUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "platform/CodePage.h"

TCheckPasswordForm::TCheckPasswordForm(TSysOption& sysOption, QWidget* owner)
    : QDialog(owner), sysOption_(sysOption) {
  BuildDialog(this, CheckPasswordFormTable());
  connect(findChild<QPushButton*>(QStringLiteral("btnOK")), &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  TQtFormView(*this).Focus("edtPswd");
}

void TCheckPasswordForm::btnOKClick() {
  TQtFormView view(*this);
  const TCheckPasswordOutcome outcome = CheckPasswordOK(view.Text("edtPswd"), [this](std::string_view typed) {
    // The stored form is fetched at each check, so a password changed meanwhile counts at once.
    return VerifyPassword(Utf8ToAnsi(typed), sysOption_.Password());
  });
  if (outcome.Accept) {
    accept();
    return;
  }
  // Message is dereferenced unchecked: CheckPasswordOK must supply one whenever it does not
  // accept.
  view.ShowMessage(*outcome.Message);
  view.Focus("edtPswd");
}

// Cancelling or closing the dialog counts as a refusal and gives false.
bool CheckAdminPassword(QWidget* owner, TSysOption& sysOption) {
  TCheckPasswordForm form(sysOption, owner);
  return form.exec() == QDialog::Accepted;
}
