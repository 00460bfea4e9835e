#include "qt/VirtualDeviceOptionsFormUnit.h"

#include <QApplication>

#include "qt/FormBuilderUnit.h"
#include "platform/VirtualDeviceFiles.h"

TVirtualDeviceOptionsForm::TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files,
                                                     QWidget* owner)
    : TFlowDialog(owner), flow_(Utf8(title), VirtualDeviceStateOf(files)) {
  Build(flow_);
}

void ShowVirtualDeviceOptions(QWidget* owner, const QString& title, const TVirtualDeviceFiles& files) {
  TVirtualDeviceOptionsForm form(title, files, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
