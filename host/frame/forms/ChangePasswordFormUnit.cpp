#include "frame/forms/ChangePasswordFormUnit.h"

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

TChangePasswordForm::TChangePasswordForm(TSysOption& sysOption, QWidget* owner)
    : QDialog(owner), sysOption_(sysOption) {
  setObjectName(QStringLiteral("ChangePasswordForm"));
  setWindowTitle(QString::fromUtf8(u8"更改管理员密码"));
  SetDialogBorder(this);
  setFont(PasswordFormFont());

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(KeyPicture());
  auto* label1 = new QLabel(QString::fromUtf8(u8"新密码："), this);
  label1->setObjectName(QStringLiteral("Label1"));
  edtPswd_ = NewPasswordEdit(QStringLiteral("edtPswd"), this);
  label1->setBuddy(edtPswd_);
  auto* label2 = new QLabel(QString::fromUtf8(u8"新密码确认："), this);
  label2->setObjectName(QStringLiteral("Label2"));
  edtConfirmPswd_ = NewPasswordEdit(QStringLiteral("edtConfirmPswd"), this);
  label2->setBuddy(edtConfirmPswd_);

  const TDialogButtons buttons = NewDialogButtons(this, QStringLiteral("btnOK"), QStringLiteral("btnCancel"));
  auto* layout = new QGridLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(image, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(label1, 0, 1);
  layout->addWidget(edtPswd_, 0, 2);
  layout->addWidget(label2, 1, 1);
  layout->addWidget(edtConfirmPswd_, 1, 2);
  layout->addLayout(buttons.Row, 2, 1, 1, 2);

  connect(buttons.OK, &QPushButton::clicked, this, [this] { RunGuarded(this, [this] { btnOKClick(); }); });
  edtPswd_->setFocus();
}

void TChangePasswordForm::btnOKClick() {
  const std::string password = TrimPassword(QStringToAnsi(edtPswd_->text()));
  const std::string confirmation = TrimPassword(QStringToAnsi(edtConfirmPswd_->text()));
  if (password != confirmation) {
    ShowMessageBox(this, QString::fromUtf8(u8"您两次输入的密码不一致，请重新输入！"), HintCaption(),
                   QMessageBox::Critical);
    return;
  }
  sysOption_.SetPassword(MakeStoredPassword(password));
  sysOption_.Save();
  ShowMessageBox(this, QString::fromUtf8(u8"管理员密码更改成功！"), HintCaption(), QMessageBox::Information);
  accept();
}

void ShowChangePasswordDialog(QWidget* owner, TSysOption& sysOption) {
  TChangePasswordForm form(sysOption, owner);
  form.exec();
}
