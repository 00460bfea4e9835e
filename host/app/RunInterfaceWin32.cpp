#include "app/RunInterfaceUnit.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "app/HostServiceUnit.h"
#include "app/MainWindowModeWin32.h"

namespace {

std::atomic<bool> ShutdownRequested{false};

// The main window that a shutdown request ends, and the record store whose waits it cuts short,
// while the window lives. The shutdown's thread reads them under the lock, so it never touches an
// object that main is still making or already destroying.
std::mutex MainLoopLock;
TWin32MainWindow* MainLoopWindow = nullptr;
TDoorlockRecordManager* MainLoopRecordStore = nullptr;

class TMainLoopRegistration {
 public:
  TMainLoopRegistration(TWin32MainWindow& window, TDoorlockRecordManager& recordStore) {
    const std::lock_guard guard(MainLoopLock);
    MainLoopWindow = &window;
    MainLoopRecordStore = &recordStore;
    if (ShutdownRequested) {
      recordStore.StopWaiting();
      window.EndUnattended();
    }
  }
  ~TMainLoopRegistration() {
    const std::lock_guard guard(MainLoopLock);
    MainLoopWindow = nullptr;
    MainLoopRecordStore = nullptr;
  }
  TMainLoopRegistration(const TMainLoopRegistration&) = delete;
  TMainLoopRegistration& operator=(const TMainLoopRegistration&) = delete;
};

// The program's name for the lines on standard error and in the log: its file's name.
std::string ProgramName() {
  wchar_t file[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
  return std::filesystem::path(std::wstring(file, length)).stem().string();
}

}  // namespace

void RunMainWindow(THostContext& context, std::chrono::milliseconds stopWait) {
  // Outlives the window: its connections may still use the device after the stop wait.
  THostService service(context, ProgramName(), stopWait);
  TWin32MainWindow window(MainWindowMode(context), service);
  {
    const TMainLoopRegistration registration(window, context.RecordStore);
    window.Run();
  }
  // However the loop ended (Exit, the session's end, a shutdown request): a store operation
  // still waiting for a locked database gives up now, within the service's stop wait.
  context.RecordStore.StopWaiting();
}

void RequestShutdown() {
  ShutdownRequested = true;
  const std::lock_guard guard(MainLoopLock);
  if (MainLoopRecordStore != nullptr) MainLoopRecordStore->StopWaiting();
  if (MainLoopWindow != nullptr) MainLoopWindow->EndUnattended();
}
