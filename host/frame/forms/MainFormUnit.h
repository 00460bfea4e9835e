#pragma once
// The main window: the information memo, the menu and the tool bar with the administrative
// commands. Creating it starts the request service on the run mode's port; destroying it stops
// the service. Closing it, by any road but CloseWithoutPrompt, asks for the administrator password.
#include <QMainWindow>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frame/SysOptionUnit.h"
#include "service/RequestServiceUnit.h"

class QAction;
class QPlainTextEdit;
class QSessionManager;

// What the main window shows and serves in the run mode it runs.
struct TMainFormMode {
  QString Title;
  // The listening port as the settings hold it.
  int32_t PortNo = 0;
  // The request service's start line, ANSI.
  std::string StartLine;
  TRequestService::THandlerFactory NewHandler;
  // The device's options and test commands; each does nothing when the mode's device slot is empty.
  std::function<void()> ShowOptions;
  std::function<void(QWidget* owner)> Test;
  std::chrono::milliseconds StopWait = ::StopWait;
  // Writes one ANSI line to the log, from any thread: refused connections, an unattended stop's failure.
  TRequestService::TLogLine WriteLog;
};

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Applies the process-wide text formats, sets the title (also as the application title, the
  // caption of error boxes) and starts the request service; a start failure is shown in an
  // error box (and written to standard error and the log) and the window runs on without a
  // listener.
  TMainForm(TSysOption& sysOption, TMainFormMode mode, QWidget* parent = nullptr);
  // Stops the request service (a failure is shown in an error box), then waits for every
  // connection thread still running.
  ~TMainForm() override;

  // Closes the window without asking for the password, ending any dialog still open first:
  // the program's orderly shutdown on a termination signal.
  void CloseWithoutPrompt();

  // Nobody watches the stop that destroying the window brings (a termination signal asked for
  // it): a failure to stop is then written to standard error and the log, never shown in an
  // error box that nobody could close.
  void SetUnattended() { unattended_ = true; }

  // The port the request service listens on (the one the system picked for port 0), or the
  // configured one when it could not listen; 0 when the service could not be made (a port
  // number out of range).
  uint16_t ServicePort() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* NewAction(const QString& name, const QString& caption, int image, void (TMainForm::*command)());
  void CreateControls();
  // Starts the request service. A failure to listen, or a malformed list of allowed clients,
  // is also written to standard error and the log, naming the program and the port; once the
  // service listens, one line on standard error says so, and one line on standard error and in
  // the log names who may connect.
  void StartService();
  void ReportStartup(const std::string& line) const;
  void StopServiceUnattended() noexcept;
  // The close guard of the window and of the desktop session's log-off.
  bool CloseAllowed();
  void CommitDataRequest(QSessionManager& manager);

  void ExitActionExecute();
  void OptionActionExecute();
  void ChangePasswordActionExecute();
  void TestActionExecute();
  void AboutActionExecute();

  TSysOption& sysOption_;
  const TMainFormMode mode_;
  QPlainTextEdit* InfoMemo_ = nullptr;
  std::unique_ptr<TRequestService> service_;
  bool closeWithoutPrompt_ = false;
  bool unattended_ = false;
};
