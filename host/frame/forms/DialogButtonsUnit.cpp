/*
 * Makes the closing buttons of a dialog as its children, so that it deletes them, and sets its
 * window frame; the button row has no parent until the caller adds it to a layout.
 */
#include "frame/forms/DialogButtonsUnit.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "frame/forms/ImageListUnit.h"

TDialogButtons NewDialogButtons(QDialog* dialog, const QString& okName, const QString& cancelName) {
  auto* okButton = new QPushButton(QString::fromUtf8(u8"确定"), dialog);
  okButton->setObjectName(okName);
  okButton->setDefault(true);
  auto* cancelButton = new QPushButton(QString::fromUtf8(u8"取消"), dialog);
  cancelButton->setObjectName(cancelName);
  QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);

  auto* row = new QHBoxLayout;
  // The stretch takes the spare width, which pushes both buttons to the right.
  row->addStretch();
  row->addWidget(okButton);
  row->addWidget(cancelButton);
  return {okButton, cancelButton, row};
}

QPushButton* NewCloseButton(QDialog* dialog) {
  auto* okButton = new QPushButton(QString::fromUtf8(u8"确定"), dialog);
  okButton->setObjectName(QStringLiteral("OKBtn"));
  okButton->setDefault(true);
  QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
  return okButton;
}

void SetDialogBorder(QDialog* dialog) {
  // Set on the dialog itself: one without an owner would otherwise show the desktop's generic icon.
  dialog->setWindowIcon(ProgramIcon());
  // This replaces the whole set of flags and hides a window already shown, so it belongs before
  // the dialog is shown.
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
}
