#pragma once
// The main window: the information memo, the menu and the tool bar with the administrative
// commands. Creating it starts the request service; destroying it stops the service. Closing it,
// by any road but CloseWithoutPrompt, asks for the administrator password.
#include <QMainWindow>
#include <QString>
#include <functional>
#include <string>

#include "forms/MainFormRulesUnit.h"
#include "forms/MainFormServiceUnit.h"
#include "frame/SysOptionUnit.h"

class QPlainTextEdit;
class QSessionManager;

// What the main window shows in the run mode it runs.
struct TMainFormMode {
  QString Title;
  // The device's options and test commands; each does nothing when the mode's device slot is empty.
  std::function<void()> ShowOptions;
  std::function<void(QWidget* owner)> Test;
  // Writes one ANSI line to the log, from any thread: an unattended stop's failure.
  std::function<void(const std::string& line)> WriteLog;
};

class TMainForm : public QMainWindow, private TMainFormFront {
  Q_OBJECT

 public:
  // Applies the process-wide text formats, sets the title (also as the application title, the
  // caption of error boxes) and starts the request service; a start failure is shown in an
  // error box and the window runs on without a listener.
  TMainForm(TSysOption& sysOption, TMainFormMode mode, TMainFormService& service, QWidget* parent = nullptr);
  // Stops the request service; a failure is shown in an error box.
  ~TMainForm() override;

  // Closes the window without asking for the password, ending any dialog still open first:
  // the program's orderly shutdown on a termination signal.
  void CloseWithoutPrompt();

  // Nobody watches the stop that destroying the window brings (a termination signal asked for
  // it): a failure to stop is then written to standard error and the log, never shown in an
  // error box that nobody could close.
  void SetUnattended() { unattended_ = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void StopServiceUnattended() noexcept;
  // The close guard of the window and of the desktop session's log-off.
  bool CloseGuard();
  void CommitDataRequest(QSessionManager& manager);

  // What the commands of the window's rules ask of it.
  bool CheckAdminPassword() override;
  void ShowOptions() override;
  void ShowChangePassword() override;
  void Test() override;
  void ShowAbout() override;
  void RequestClose() override;

  TSysOption& sysOption_;
  const TMainFormMode mode_;
  TMainFormService& service_;
  QPlainTextEdit* InfoMemo_ = nullptr;
  bool closeWithoutPrompt_ = false;
  bool unattended_ = false;
};
