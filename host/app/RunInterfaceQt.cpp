#include "app/RunInterfaceUnit.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/HostServiceUnit.h"
#include "app/MainFormModeUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/MainFormUnit.h"

namespace {

std::atomic<bool> ShutdownRequested{false};

// The application object whose main loop a shutdown request ends, and the record store whose
// waits it cuts short, while the main window lives. The signal thread reads them under the
// lock, so it never touches an object that main is still making or already destroying.
std::mutex MainLoopLock;
QCoreApplication* MainLoopApplication = nullptr;
TDoorlockRecordManager* MainLoopRecordStore = nullptr;

// Registers the application and the record store for RequestShutdown for as long as the main
// window lives: stopping the request service waits for connection threads, and a thread that
// waits in the store for a locked database must give up for that wait to end in time.
class TMainLoopRegistration {
 public:
  explicit TMainLoopRegistration(TDoorlockRecordManager& recordStore) {
    const std::lock_guard guard(MainLoopLock);
    MainLoopApplication = QCoreApplication::instance();
    MainLoopRecordStore = &recordStore;
    if (ShutdownRequested) recordStore.StopWaiting();
  }
  ~TMainLoopRegistration() {
    const std::lock_guard guard(MainLoopLock);
    MainLoopApplication = nullptr;
    MainLoopRecordStore = nullptr;
  }
  TMainLoopRegistration(const TMainLoopRegistration&) = delete;
  TMainLoopRegistration& operator=(const TMainLoopRegistration&) = delete;
};

}  // namespace

void RunMainWindow(THostContext& context, std::chrono::milliseconds stopWait) {
  const TMainLoopRegistration registration(context.RecordStore);
  // Outlives the window: its connections may still use the device after the stop wait.
  THostService service(context, QCoreApplication::applicationName().toStdString(), stopWait);
  TMainForm mainForm(context.SysOption, MainFormMode(context), service);
  // A request that came while the window was being made (an error box was open, say) has
  // ended only that box's loop; the main loop must not start then.
  if (!ShutdownRequested) {
    mainForm.show();
    // A record store setting that start-up refused is shown like any start-up error.
    if (const std::string refused = context.RecordStore.SettingError(); !refused.empty())
      RunGuarded(&mainForm, [&refused] { throw std::runtime_error(refused); });
  }
  if (!ShutdownRequested) QApplication::exec();
  // However the loop ended (Exit, the session's end, a signal): a store operation still waiting
  // for a locked database or a server gives up now, within the service's stop wait.
  context.RecordStore.StopWaiting();
  // A signal's stop may run where nobody sees the screen: no error box may wait for an answer.
  if (ShutdownRequested) mainForm.SetUnattended();
}

void RequestShutdown() {
  ShutdownRequested = true;
  // exit(), not quit(): quit() would ask the windows to close, and closing asks for the password.
  const std::lock_guard guard(MainLoopLock);
  if (MainLoopRecordStore != nullptr) MainLoopRecordStore->StopWaiting();
  if (MainLoopApplication != nullptr)
    QMetaObject::invokeMethod(MainLoopApplication, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
