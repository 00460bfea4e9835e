#pragma once
// The main window: the information memo, the menu and the tool bar with the administrative
// commands. Creating it starts the request service on the run mode's port; destroying it stops
// the service. Closing it, by any road but CloseWithoutPrompt, asks for the administrator password.
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>

#include "HostContext.h"
#include "service/RequestServiceUnit.h"

class QAction;
class QPlainTextEdit;
class QSessionManager;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // Sets the title (also as the application's display name, the title of error boxes) and
  // starts the request service; a start failure is shown in an error box and the window runs
  // on without a listener.
  explicit TMainForm(THostContext& context, QWidget* parent = nullptr);
  // Stops the request service (a failure is shown in an error box), then waits for every
  // connection thread still running.
  ~TMainForm() override;

  // Closes the window without asking for the password, ending any dialog still open first:
  // the program's orderly shutdown on a termination signal.
  void CloseWithoutPrompt();

  // The port the request service listens on (the one the system picked for port 0), or the
  // configured one when it could not listen; 0 when the service could not be made (a port
  // number out of range).
  uint16_t ServicePort() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* NewAction(const QString& name, const QString& caption, int image, void (TMainForm::*command)());
  void CreateControls();
  void StartService();
  // The close guard of the window and of the desktop session's log-off.
  bool CloseAllowed();
  void CommitDataRequest(QSessionManager& manager);

  void ExitActionExecute();
  void OptionActionExecute();
  void ChangePasswordActionExecute();
  void TestActionExecute();
  void AboutActionExecute();

  THostContext& context_;
  QPlainTextEdit* InfoMemo_ = nullptr;
  std::unique_ptr<TRequestService> service_;
  bool closeWithoutPrompt_ = false;
};

// The program's title by run mode: "TavrinMovo门锁接口", "TavrinMovo公安接口",
// "TavrinMovo会员卡接口"; empty for any other run mode.
QString RunModeTitle(int runMode);
