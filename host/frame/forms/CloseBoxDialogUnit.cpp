#include "frame/forms/CloseBoxDialogUnit.h"

#include <QKeyEvent>
#include <QKeySequence>

void TCloseBoxDialog::keyPressEvent(QKeyEvent* event) {
  // Taken here, so that it reaches neither QDialog's reject nor an owner window.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
