#pragma once
// The options dialog of a virtual device on the Qt front: the folder that holds the device's files
// and the card file as it stands, read when the dialog opens. It changes nothing.
#include <QString>

#include "forms/VirtualDeviceOptionsRulesUnit.h"
#include "qt/FlowDialogUnit.h"

class TVirtualDeviceFiles;

class TVirtualDeviceOptionsForm : public TFlowDialog {
  Q_OBJECT

 public:
  // title: the device's name, the dialog's caption.
  TVirtualDeviceOptionsForm(const QString& title, const TVirtualDeviceFiles& files, QWidget* owner);

 private:
  TVirtualDeviceOptionsFlow flow_;
};
