#pragma once
// The main window's life, apart from any toolkit: the request service started when the window is
// made and stopped when it goes, the start errors, each command of the menu and the tool bar, the
// close request with its password, the system's log-off, and the stop that a shutdown asked for
// from outside, with nobody at the screen. A front draws the window and forwards to it.
#include <atomic>
#include <functional>
#include <string>

#include "forms/DialogFlowUnit.h"
#include "forms/MainFormRulesUnit.h"
#include "forms/MainFormServiceUnit.h"
#include "frame/SysOptionUnit.h"

// What the session needs of the front that draws the main window; main thread only.
class TMainWindowFront : public TDialogFront {
 public:
  // One ANSI line at the end of the information memo.
  virtual void AppendInfoLine(const std::string& ansiLine) = 0;
  // Asks the window to close; the front then asks CloseRequested.
  virtual void RequestClose() = 0;
  // Runs action; an error it raises is shown in the program's error box over the window (its
  // text in the host's encoding). True when action ended normally.
  virtual bool Guarded(const std::function<void()>& action) = 0;
};

// What the run mode adds to the window.
struct TMainSessionMode {
  // The window's caption and the application title (UTF-8).
  std::string Title;
  // The device's options and test commands; each does nothing when the mode's device slot is empty.
  std::function<void()> ShowOptions;
  std::function<void(TDialogFront& front)> Test;
  // Writes one ANSI line to the log, from any thread.
  std::function<void(const std::string& line)> WriteLog;
  // A start-up error to show once the window shows (a refused setting, ANSI); empty: none.
  std::string StartError;
  // Before the service stops, however the window's loop ended: what still waits for a locked
  // database or a server gives up now, within the service's stop wait.
  std::function<void()> StopWaiting;
};

class TMainSession final : private TMainFormFront {
 public:
  TMainSession(TMainSessionMode mode, TMainFormService& service, TSysOption& sysOption);

  TMainSession(const TMainSession&) = delete;
  TMainSession& operator=(const TMainSession&) = delete;

  const std::string& Title() const { return mode_.Title; }

  // The window exists (its memo may be empty): starts the service through front, which the
  // session uses from here on. A start failure is shown in an error box and the window runs on
  // without a listener.
  void Start(TMainWindowFront& front);
  // Once the window shows: the start-up error, if any, in an error box.
  void ShowStartError();
  // A command of the menu or the tool bar; an error it raises is shown.
  void Command(TMainCommand command);
  // Whether a request to close the window (Exit, the close box, the system menu) closes it: only
  // with the administrator password, unless a close without the prompt was asked for meanwhile.
  bool CloseRequested();
  // The system's log-off or shutdown: whether it may end the window, with the administrator
  // password; once agreed, the window closes without asking again.
  bool LogOffRequested();
  // Closes without the prompt from here on (an agreed log-off, a shutdown from outside).
  void CloseWithoutPrompt() { closeWithoutPrompt_ = true; }
  bool ClosesWithoutPrompt() const { return closeWithoutPrompt_ || unattended_; }
  // The window goes: stops the service. A failure is shown in an error box, or, unattended,
  // written to standard error and the log.
  void Stop() noexcept;

  // From any thread: nobody may be at the screen (a termination signal asked for the stop). No
  // error box opens from here on, and the window closes without the prompt.
  void SetUnattended() { unattended_ = true; }
  bool Unattended() const { return unattended_; }

 private:
  // Runs action in an error box's guard, or, unattended, with its failure on standard error and
  // in the log.
  void Run(const std::function<void()>& action) noexcept;

  bool CheckAdminPassword() override;
  void ShowOptions() override;
  void ShowChangePassword() override;
  void Test() override;
  void ShowAbout() override;
  void RequestClose() override;

  const TMainSessionMode mode_;
  TMainFormService& service_;
  TSysOption& sysOption_;
  TMainWindowFront* front_ = nullptr;
  std::atomic<bool> unattended_{false};
  bool closeWithoutPrompt_ = false;
};
