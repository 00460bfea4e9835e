/*
 * Builds the box on the stack and blocks in exec until the user closes it.
 */
#include "frame/forms/MessageBoxUnit.h"

#include "frame/forms/ImageListUnit.h"

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, QMessageBox::Icon icon) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.setWindowIcon(ProgramIcon());
  box.exec();
}
