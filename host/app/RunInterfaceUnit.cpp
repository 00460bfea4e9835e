#include "app/RunInterfaceUnit.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>

#include "app/RunModeTableUnit.h"
#include "frame/forms/MainFormUnit.h"

namespace {

std::atomic<bool> ShutdownRequested{false};

// The application object whose main loop a shutdown request ends, while one runs. The signal
// thread reads it under the lock, so it never touches an application object that main is
// still making or already destroying.
std::mutex MainLoopLock;
QCoreApplication* MainLoopApplication = nullptr;

// Registers the application for RequestShutdown for as long as the main window lives.
class TMainLoopRegistration {
 public:
  TMainLoopRegistration() {
    const std::lock_guard guard(MainLoopLock);
    MainLoopApplication = QCoreApplication::instance();
  }
  ~TMainLoopRegistration() {
    const std::lock_guard guard(MainLoopLock);
    MainLoopApplication = nullptr;
  }
  TMainLoopRegistration(const TMainLoopRegistration&) = delete;
  TMainLoopRegistration& operator=(const TMainLoopRegistration&) = delete;
};

void RunMainWindow(THostContext& context, std::chrono::milliseconds stopWait) {
  const TMainLoopRegistration registration;
  TMainFormMode mode = MainFormMode(context);
  mode.StopWait = stopWait;
  TMainForm mainForm(context.SysOption, std::move(mode));
  // A request that came while the window was being made (an error box was open, say) has
  // ended only that box's loop; the main loop must not start then.
  if (!ShutdownRequested) {
    mainForm.show();
    QApplication::exec();
  }
  // A signal's stop may run where nobody sees the screen: no error box may wait for an answer.
  if (ShutdownRequested) mainForm.SetUnattended();
}

}  // namespace

void RequestShutdown() {
  ShutdownRequested = true;
  // exit(), not quit(): quit() would ask the windows to close, and closing asks for the password.
  const std::lock_guard guard(MainLoopLock);
  if (MainLoopApplication != nullptr)
    QMetaObject::invokeMethod(MainLoopApplication, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void RunDoorlockInterface(THostContext& context, TBaseDoorlock* device, std::chrono::milliseconds stopWait) {
  context.RunMode = TRunMode::Doorlock;
  if (device != nullptr) context.DoorlockDevice = device;
  RunMainWindow(context, stopWait);
}

void RunMemberInterface(THostContext& context, TBaseMember* device, std::chrono::milliseconds stopWait) {
  context.RunMode = TRunMode::Member;
  if (device != nullptr) context.MemberDevice = device;
  RunMainWindow(context, stopWait);
}

void RunPoliceInterface(THostContext& context, TBasePolice* device, std::chrono::milliseconds stopWait) {
  context.RunMode = TRunMode::Police;
  if (device != nullptr) context.PoliceDevice = device;
  RunMainWindow(context, stopWait);
}
