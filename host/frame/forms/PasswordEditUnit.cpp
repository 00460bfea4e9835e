#include "frame/forms/PasswordEditUnit.h"

#include <QLineEdit>

QFont PasswordFormFont() {
  QFont font;
  font.setFamilies({QString::fromUtf8(u8"宋体"), QStringLiteral("SimSun")});
  font.setPixelSize(12);
  return font;
}

QLineEdit* NewPasswordEdit(const QString& objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  edit->setEchoMode(QLineEdit::Password);
  // The style's own mask character is a dot; these entries show "*".
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
  edit->setMinimumWidth(160);
  return edit;
}
