#include "qt/DialogBorderUnit.h"

#include <QDialog>

#include "qt/ImageListUnit.h"

void SetDialogBorder(QDialog* dialog) {
  // Set on the dialog itself: one without an owner would otherwise show the desktop's generic icon.
  dialog->setWindowIcon(ProgramIcon());
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
}
