/*
 * Runs the main window's session in a Win32 window and supplies the single front object through
 * which dialogs and an unattended end also go.
 */
#include "app/RunInterfaceUnit.h"

#include <windows.h>

#include <filesystem>

#include "win32/Win32DialogsUnit.h"
#include "win32/Win32MainWindowUnit.h"

namespace {

class TWin32MainLoopFront final : public TMainLoopFront {
 public:
  // The program's file's name.
  std::string ProgramName() const override {
    wchar_t file[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
    // The stem drops folder and extension: C:\Desk\Host.exe gives Host.
    return std::filesystem::path(std::wstring(file, length)).stem().string();
  }

  void Run(TMainSession& session) override {
    TWin32MainWindow window(session);
    window.Run();
  }

  void EndUnattended() override { EndWin32MainWindowUnattended(); }

  // GetActiveWindow sees only the calling thread's windows and gives null when none is active.
  bool ShowDialog(TDialogFlow& flow) override { return ShowFlowWin32(GetActiveWindow(), flow); }
};

}  // namespace

TMainLoopFront& MainLoopFront() {
  static TWin32MainLoopFront front;
  return front;
}
