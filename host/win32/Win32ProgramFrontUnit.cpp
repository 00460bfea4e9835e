// The Win32 front of the programs: the main window's loop, and error boxes, since a front desk's
// window program has no console to read.
#include <windows.h>

#include <filesystem>

#include "forms/ProgramFrontUnit.h"
#include "win32/Win32DialogsUnit.h"
#include "win32/Win32FormUnit.h"
#include "win32/Win32MainWindowUnit.h"

namespace {

void ShowFailure(const char* programName, const std::string& failure) {
  SetWin32ApplicationTitle(programName);
  ShowWin32Message(nullptr, ErrorMessage(failure, programName));
}

class TWin32ProgramFront final : public TProgramFront {
 public:
  int RunApplication(int /*argc*/, char* /*argv*/[], const std::function<int()>& run) override { return run(); }

  void ShowStartFailure(int /*argc*/, char* /*argv*/[], const char* programName, const std::string& failure) override {
    ShowFailure(programName, failure);
  }

  void ShowRunFailure(const char* programName, const std::string& failure) override {
    ShowFailure(programName, failure);
  }

  // The program's file's name.
  std::string ProgramName() const override {
    wchar_t file[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, file, MAX_PATH);
    return std::filesystem::path(std::wstring(file, length)).stem().string();
  }

  void Run(TMainSession& session) override {
    TWin32MainWindow window(session);
    window.Run();
  }

  void EndUnattended() override { EndWin32MainWindowUnattended(); }

  bool ShowDialog(TDialogFlow& flow) override { return ShowFlowWin32(GetActiveWindow(), flow); }
};

}  // namespace

TProgramFront& ProgramFront() {
  static TWin32ProgramFront front;
  return front;
}
