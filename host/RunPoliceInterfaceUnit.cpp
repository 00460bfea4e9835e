#include "RunPoliceInterfaceUnit.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>

#include "frame/MainFormUnit.h"

namespace {

std::atomic<bool> ShutdownRequested{false};

}  // namespace

void RequestShutdown() {
  ShutdownRequested = true;
  // exit(), not quit(): quit() would ask the windows to close, and closing asks for the password.
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void RunPoliceInterface(THostContext& context, TBasePolice* device) {
  context.RunMode = 2;
  if (device != nullptr) context.PoliceDevice = device;
  TMainForm mainForm(context);
  // A request that came while the window was being made (an error box was open, say) has
  // ended only that box's loop; the main loop must not start then.
  if (ShutdownRequested) return;
  mainForm.show();
  QApplication::exec();
}
