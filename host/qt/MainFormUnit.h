#pragma once
// The main window on the Qt front: the information memo, the menu and the tool bar with the
// administrative commands, each forwarded to the window's session. Creating it starts the
// request service; destroying it stops the service. Closing it, by any road but
// CloseWithoutPrompt, asks for the administrator password.
#include <QMainWindow>
#include <functional>
#include <string>

#include "forms/MainSessionUnit.h"

class QPlainTextEdit;
class QSessionManager;

class TMainForm : public QMainWindow, private TMainWindowFront {
  Q_OBJECT

 public:
  // Sets the title (also as the application title, the caption of error boxes) and starts the
  // session's request service; a start failure is shown in an error box and the window runs on
  // without a listener. session outlives the window.
  explicit TMainForm(TMainSession& session, QWidget* parent = nullptr);
  // Stops the request service; a failure is shown in an error box, or, unattended, written to
  // standard error and the log.
  ~TMainForm() override;

  // Closes the window without asking for the password, ending any dialog still open first:
  // the program's orderly shutdown on a termination signal.
  void CloseWithoutPrompt();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CommitDataRequest(QSessionManager& manager);

  // What the session asks of the window.
  void AppendInfoLine(const std::string& ansiLine) override;
  void RequestClose() override;
  bool Guarded(const std::function<void()>& action) override;
  bool ShowDialog(TDialogFlow& flow) override;
  void ShowMessage(const TFormMessage& message) override;
  std::string ApplicationTitle() const override;

  TMainSession& session_;
  QPlainTextEdit* InfoMemo_ = nullptr;
};
