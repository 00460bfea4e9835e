#include "frame/forms/VirtualDeviceOptionsFormUnit.h"

#include <QApplication>

#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "platform/VirtualDeviceFiles.h"

namespace {

// The device's files as they stand (their names and texts are UTF-8).
TVirtualDeviceState DeviceState(const TVirtualDeviceFiles& files) {
  TVirtualDeviceState state{files.Folder(), files.CardFileName(), std::nullopt, {}};
  try {
    state.Card = files.CardText();
  } catch (const EKeyValueFileError& error) {
    state.Error = error.what();
  }
  return state;
}

}  // namespace

TVirtualDeviceOptionsForm::TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files,
                                                     QWidget* owner)
    : QDialog(owner) {
  BuildDialog(this, VirtualDeviceOptionsFormTable(), title);
  TQtFormView view(*this);
  VirtualDeviceOptionsCreate(view, DeviceState(files));
}

void ShowVirtualDeviceOptions(QWidget* owner, const QString& title, const TVirtualDeviceFiles& files) {
  TVirtualDeviceOptionsForm form(title, files, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
