#include "qt/VirtualDeviceOptionsFormUnit.h"

#include "qt/FormBuilderUnit.h"
#include "platform/VirtualDeviceFiles.h"

TVirtualDeviceOptionsForm::TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files,
                                                     QWidget* owner)
    : TFlowDialog(owner), flow_(Utf8(title), VirtualDeviceStateOf(files)) {
  Build(flow_);
}
