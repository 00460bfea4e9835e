/*
 * Builds the dialog from its form table, fills it once from the state of the device's files and
 * runs it modally.
 */
#include "frame/forms/VirtualDeviceOptionsFormUnit.h"

#include <QApplication>

#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "platform/VirtualDeviceFiles.h"

TVirtualDeviceOptionsForm::TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files,
                                                     QWidget* owner)
    : QDialog(owner) {
  BuildDialog(this, VirtualDeviceOptionsFormTable(), title);
  TQtFormView view(*this);
  VirtualDeviceOptionsCreate(view, VirtualDeviceStateOf(files));
}

void ShowVirtualDeviceOptions(QWidget* owner, const QString& title, const TVirtualDeviceFiles& files) {
  // The form lives on the stack: it is gone when exec returns, and the next call reads the files
  // again.
  TVirtualDeviceOptionsForm form(title, files, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
