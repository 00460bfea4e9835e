#pragma once
// The main window on the Win32 front: the same title, memo, menu and tool bar as the Qt front,
// built from the main window's tables, each command run by the window's rules. Creating it
// starts the request service; destroying it stops the service. Closing it (the close box, Exit,
// the system menu, the system's log-off) asks for the administrator password.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "forms/MainFormRulesUnit.h"
#include "forms/MainFormServiceUnit.h"

// What the main window shows and does in the run mode it runs (texts in UTF-8).
struct TWin32MainMode {
  std::string Title;
  // The memo's lines come from the service in the host's ANSI code page.
  std::function<std::string(const std::string& ansi)> AnsiToUtf8;
  // Whether a trimmed entry is the administrator password.
  std::function<bool(std::string_view)> PasswordOpens;
  // Takes the trimmed new password into effect and saves it; throws when it cannot save.
  std::function<void(std::string_view)> StorePassword;
  // The device's options and test commands; each does nothing when the mode's device slot is empty.
  std::function<void(HWND owner)> ShowOptions;
  std::function<void(HWND owner)> Test;
  // Writes one ANSI line to the log, from any thread: an unattended stop's failure.
  std::function<void(const std::string& line)> WriteLog;
  // A start-up error to show in an error box once the window shows (a refused setting); empty: none.
  std::string StartError;
};

class TWin32MainWindow final : private TMainFormFront {
 public:
  TWin32MainWindow(TWin32MainMode mode, TMainFormService& service);
  ~TWin32MainWindow() override;
  TWin32MainWindow(const TWin32MainWindow&) = delete;
  TWin32MainWindow& operator=(const TWin32MainWindow&) = delete;

  // Creates and shows the window, starts the service (a failure is shown in an error box and
  // the window runs on without it), and runs the message loop until the window has closed.
  void Run();
  // Closes the window without the password prompt and stops the service without an error box
  // (its failure goes to the log): a shutdown asked for from outside, from any thread, also
  // before Run has made the window.
  void EndUnattended();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void AppendInfoLine(const std::string& ansiLine);
  void StopService();

  bool CheckAdminPassword() override;
  void ShowOptions() override;
  void ShowChangePassword() override;
  void Test() override;
  void ShowAbout() override;
  void RequestClose() override;

  const TWin32MainMode mode_;
  TMainFormService& service_;
  HWND window_ = nullptr;
  // The window as other threads see it, and whether they asked it to end.
  std::atomic<HWND> windowForThreads_{nullptr};
  std::atomic<bool> unattended_{false};
  HWND toolBar_ = nullptr;
  HWND infoMemo_ = nullptr;
  HWND statusBar_ = nullptr;
  HFONT font_ = nullptr;
};
