#include "RunPoliceInterfaceUnit.h"

#include <QApplication>

#include "frame/MainFormUnit.h"

void RunPoliceInterface(THostContext& context, TBasePolice* device) {
  context.RunMode = 2;
  if (device != nullptr) context.PoliceDevice = device;
  TMainForm mainForm(context);
  mainForm.show();
  QApplication::exec();
}
