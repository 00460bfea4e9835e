#pragma once
// A dialog that only its close box ends: Esc, which a QDialog takes for Cancel, does nothing, so
// that a test dialog at the desk is not lost to a stray key.
#include <QDialog>

class QKeyEvent;

class TCloseBoxDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
