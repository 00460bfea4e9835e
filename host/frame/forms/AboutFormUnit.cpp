#include "frame/forms/AboutFormUnit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "frame/ProgramVersionUnit.h"
#include "frame/forms/DialogButtonsUnit.h"
#include "frame/forms/ImageListUnit.h"

namespace {

QLabel* NewLabel(const QString& objectName, const QString& text, int top, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(objectName);
  label->setGeometry(152, top, 253, 20);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(const QString& title, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QString::fromUtf8(u8"关于 ") + title);
  SetDialogBorder(this);
  QFont font;
  font.setFamilies({QString::fromUtf8(u8"宋体"), QStringLiteral("SimSun")});
  font.setPointSize(9);
  setFont(font);
  setFixedSize(413, 262);

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setPixmap(AboutPicture());
  picture->setGeometry(8, 12, 132, 238);

  NewLabel(QStringLiteral("lblAppTitle"), title, 12, this);
  NewLabel(QStringLiteral("lblVersion"), QString::fromUtf8(u8"版本 ") + QString::fromLatin1(ProgramVersion), 36, this);
  NewLabel(QStringLiteral("lblCopyright"), QStringLiteral("Copyright (C) 2026 Tavrin Movo"), 60, this);
  NewLabel(QStringLiteral("lblCompany"), QString::fromUtf8(u8"Tavrin Movo 软件"), 84, this);

  auto* memo = new QPlainTextEdit(this);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setGeometry(152, 104, 245, 125);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setEnabled(false);

  auto* okButton = new QPushButton(QString::fromUtf8(u8"确定(&O)"), this);
  okButton->setObjectName(QStringLiteral("OKButton"));
  okButton->setGeometry(322, 233, 75, 25);
  okButton->setDefault(true);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

  // Centred on the screen, not on the main window.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void ShowAboutBox(QWidget* owner, const QString& title) {
  TAboutForm form(title, owner);
  form.exec();
}
