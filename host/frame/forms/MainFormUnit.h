#pragma once
// The main window: the information memo, the menu and the tool bar with the administrative
// commands. Creating it starts the request service; destroying it stops the service. Closing it,
// by any road but CloseWithoutPrompt, asks for the administrator password.
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "frame/SysOptionUnit.h"

class QAction;
class QPlainTextEdit;
class QSessionManager;

// The request service as the main window sees it: started when the window is created, stopped
// when it is destroyed. Whoever makes the window owns it and keeps it beyond the window, since
// its connections may still use the device after the stop wait.
class TMainFormService {
 public:
  // line: ANSI text for the memo; called on the main thread only.
  using TInfoLine = std::function<void(const std::string& line)>;

  virtual ~TMainFormService() = default;
  // Appends the start line through appendInfoLine (kept for the stop line), then listens;
  // throws with a readable text when it cannot serve.
  virtual void StartService(TInfoLine appendInfoLine) = 0;
  // Stops listening and waits a bounded time for the connections; then appends the stop line.
  // Throws when connections remain after the wait.
  virtual void StopService() = 0;
  // The listening port (the one the system picked for port 0), the configured one when it could
  // not listen, 0 when there is no service (a port number out of range).
  virtual uint16_t Port() const = 0;
};

// What the main window shows in the run mode it runs.
struct TMainFormMode {
  QString Title;
  // The device's options and test commands; each does nothing when the mode's device slot is empty.
  std::function<void()> ShowOptions;
  std::function<void(QWidget* owner)> Test;
  // Writes one ANSI line to the log, from any thread: an unattended stop's failure.
  std::function<void(const std::string& line)> WriteLog;
};

class TMainForm : public QMainWindow {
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

  // The request service's port (TMainFormService::Port).
  uint16_t ServicePort() const { return service_.Port(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* NewAction(const QString& name, const QString& caption, int image, void (TMainForm::*command)());
  void CreateControls();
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
  TMainFormService& service_;
  QPlainTextEdit* InfoMemo_ = nullptr;
  bool closeWithoutPrompt_ = false;
  bool unattended_ = false;
};
