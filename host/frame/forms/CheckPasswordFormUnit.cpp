#include "frame/forms/CheckPasswordFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "frame/AdminPasswordUnit.h"
#include "frame/forms/DialogButtonsUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormTextUnit.h"
#include "frame/forms/ImageListUnit.h"
#include "frame/forms/MessageBoxUnit.h"
#include "frame/forms/PasswordEditUnit.h"

TCheckPasswordForm::TCheckPasswordForm(TSysOption& sysOption, QWidget* owner)
    : QDialog(owner), sysOption_(sysOption) {
  setObjectName(QStringLiteral("CheckPasswordForm"));
  setWindowTitle(QString::fromUtf8(u8"请输入管理员密码"));
  SetDialogBorder(this);
  setFont(PasswordFormFont());

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(KeyPicture());
  auto* label = new QLabel(QString::fromUtf8(u8"密码："), this);
  label->setObjectName(QStringLiteral("Label1"));
  edtPswd_ = NewPasswordEdit(QStringLiteral("edtPswd"), this);
  label->setBuddy(edtPswd_);

  const TDialogButtons buttons = NewDialogButtons(this, QStringLiteral("btnOK"), QStringLiteral("btnCancel"));
  auto* layout = new QGridLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(image, 0, 0, 2, 1, Qt::AlignTop);
  layout->addWidget(label, 0, 1);
  layout->addWidget(edtPswd_, 0, 2);
  layout->addLayout(buttons.Row, 1, 1, 1, 2);

  connect(buttons.OK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  edtPswd_->setFocus();
}

void TCheckPasswordForm::btnOKClick() {
  const std::string typed = TrimPassword(QStringToAnsi(edtPswd_->text()));
  if (VerifyPassword(typed, sysOption_.Password())) {
    accept();
    return;
  }
  ShowMessageBox(this, QString::fromUtf8(u8"密码错误 ！"), HintCaption(), QMessageBox::Critical);
  edtPswd_->setFocus();
}

bool CheckAdminPassword(QWidget* owner, TSysOption& sysOption) {
  TCheckPasswordForm form(sysOption, owner);
  return form.exec() == QDialog::Accepted;
}
