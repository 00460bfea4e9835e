#pragma once
// The main window on the Win32 front: the same title, memo, menu and tool bar as the Qt front,
// built from the main window's tables, each command forwarded to the window's session. Creating
// it starts the request service; destroying it stops the service. Closing it (the close box,
// Exit, the system menu, the system's log-off) asks for the administrator password.
#include <windows.h>

#include <functional>
#include <string>

#include "forms/MainSessionUnit.h"

class TWin32MainWindow final : private TMainWindowFront {
 public:
  // session outlives the window.
  explicit TWin32MainWindow(TMainSession& session) : session_(session) {}
  ~TWin32MainWindow() override;
  TWin32MainWindow(const TWin32MainWindow&) = delete;
  TWin32MainWindow& operator=(const TWin32MainWindow&) = delete;

  // Creates and shows the window, starts the service (a failure is shown in an error box and
  // the window runs on without it), and runs the message loop until the window has closed.
  void Run();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();

  // What the session asks of the window.
  void AppendInfoLine(const std::string& ansiLine) override;
  void RequestClose() override;
  bool Guarded(const std::function<void()>& action) override;
  bool ShowDialog(TDialogFlow& flow) override;
  void ShowMessage(const TFormMessage& message) override;
  std::string ApplicationTitle() const override;

  TMainSession& session_;
  HWND window_ = nullptr;
  HWND toolBar_ = nullptr;
  HWND infoMemo_ = nullptr;
  HWND statusBar_ = nullptr;
  HFONT font_ = nullptr;
};

// From any thread: closes the main window that runs, if one does, without the password prompt
// (its session is already unattended, so its stop shows no box). One that Run has not yet made
// sees its session unattended and closes at once.
void EndWin32MainWindowUnattended();
