#pragma once
// The reader options dialog: shows the reader's port name from Option.ini and writes it back
// when confirmed. The list is disabled, so OK writes the stored choice as the list spells it.
#include <QDialog>

#include "frame/OptionUnit.h"

class TOptionForm : public QDialog {
  Q_OBJECT

 public:
  TOptionForm(TOption& option, QWidget* owner);

 private:
  // Selects the first entry equal to the stored port name, ignoring letter case; none matches:
  // nothing selected.
  void FormCreate();
  // Stores the list's text (empty when nothing is selected), saves and asks for a restart. A
  // failing save propagates; the dialog closes all the same.
  void OKBtnClick();

  TOption& option_;
};

// Shows the dialog modally. A null owner centres it on the active window.
void ShowReaderOptions(QWidget* owner, TOption& option);
