#pragma once
// The OK and Cancel buttons that close the host's dialogs, in a row at the bottom right: OK
// ("确定") is the default button (Enter), Cancel ("取消") closes the dialog with Cancel (and so
// does Esc). What OK does is the dialog's own.
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

struct TDialogButtons {
  QPushButton* OK;
  QPushButton* Cancel;
  QHBoxLayout* Row;
};

TDialogButtons NewDialogButtons(QDialog* dialog, const QString& okName, const QString& cancelName);

// The one button of a dialog that only shows something: OK ("确定", object name "OKBtn"), the
// default button, which closes the dialog with Accept.
QPushButton* NewCloseButton(QDialog* dialog);

// Gives a dialog the dialog border: the program's icon, a title and a close button, no minimise
// or maximise button.
void SetDialogBorder(QDialog* dialog);
