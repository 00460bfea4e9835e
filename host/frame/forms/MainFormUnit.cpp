#include "frame/forms/MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "frame/forms/AboutFormUnit.h"
#include "frame/forms/ChangePasswordFormUnit.h"
#include "frame/forms/CheckPasswordFormUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"
#include "frame/forms/FormTextUnit.h"
#include "frame/forms/ImageListUnit.h"
#include "platform/DateTimeUnit.h"

TMainForm::TMainForm(TSysOption& sysOption, TMainFormMode mode, TMainFormService& service, QWidget* parent)
    : QMainWindow(parent), sysOption_(sysOption), mode_(std::move(mode)), service_(service) {
  // Date and time texts without an explicit format read and write with the host's formats
  // from here on, before the request service starts.
  ApplyProcessTextFormats();
  SetApplicationTitle(mode_.Title);
  setWindowTitle(mode_.Title);
  setWindowIcon(ProgramIcon());
  const TFormTable& table = MainFormTable();
  setObjectName(Ui(table.Name));
  setFont(FormFont(table.Font));
  CreateControls();

  resize(table.ClientWidth, table.ClientHeight);
  CentreOnScreen(this);

  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitDataRequest);
  RunGuarded(this, [this] {
    service_.StartService([this](const std::string& line) { InfoMemo_->appendPlainText(AnsiToQString(line)); });
  });
}

TMainForm::~TMainForm() {
  if (unattended_)
    StopServiceUnattended();
  else
    RunGuarded(this, [this] { service_.StopService(); });
}

void TMainForm::StopServiceUnattended() noexcept {
  std::string failure;
  try {
    service_.StopService();
    return;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "Unknown error";
  }
  std::cerr << failure << std::endl;
  if (mode_.WriteLog) mode_.WriteLog(failure);
}

void TMainForm::CreateControls() {
  std::map<std::string_view, QAction*> actions;
  for (const TMainAction& entry : MainActions()) {
    auto* action = new QAction(Ui(entry.Caption), this);
    action->setObjectName(Ui(entry.Name));
    // A tool button shows the caption as the menu does, ellipsis and mnemonic included.
    action->setIconText(Ui(entry.Caption));
    if (entry.Image != NoImage) action->setIcon(ImageListIcon(entry.Image));
    connect(action, &QAction::triggered, this,
            [this, command = entry.Command] { RunGuarded(this, [this, command] { RunMainCommand(command, *this); }); });
    actions[entry.Name] = action;
  }

  menuBar()->setObjectName(QStringLiteral("MainMenu"));
  for (const TMainMenu& entry : MainMenus()) {
    QMenu* menu = menuBar()->addMenu(Ui(entry.Caption));
    menu->setObjectName(Ui(entry.Name));
    for (std::string_view item : entry.Actions) {
      if (item.empty())
        menu->addSeparator();
      else
        menu->addAction(actions.at(item));
    }
  }

  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("ToolBar"));
  toolBar->setMovable(false);
  toolBar->setFloatable(false);
  toolBar->setIconSize(QSize(16, 16));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  for (const TToolButton& button : MainToolButtons()) {
    if (button.Action.empty()) {
      toolBar->addSeparator();
      continue;
    }
    QAction* action = actions.at(button.Action);
    toolBar->addAction(action);
    toolBar->widgetForAction(action)->setObjectName(Ui(button.Name));
  }
  addToolBar(Qt::TopToolBarArea, toolBar);
  // No menu for hiding the tool bar.
  setContextMenuPolicy(Qt::PreventContextMenu);

  auto* client = new QWidget(this);
  BuildControls(client, MainFormTable().Controls);
  InfoMemo_ = client->findChild<QPlainTextEdit*>(QStringLiteral("InfoMemo"));
  setCentralWidget(client);

  statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

void TMainForm::CloseWithoutPrompt() {
  closeWithoutPrompt_ = true;
  // A dialog still open runs a loop of its own: end each one, from the top, before closing.
  QWidget* previous = nullptr;
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (dialog == previous) break;
    previous = dialog;
    dialog->reject();
  }
  close();
}

bool TMainForm::CloseGuard() {
  bool allowed = false;
  RunGuarded(this, [this, &allowed] { allowed = CloseAllowed(*this); });
  return allowed;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  const bool allowed = closeWithoutPrompt_ || CloseGuard();
  // A stop requested while the prompt was open closes the window all the same: its own close
  // request could not, since this one was still running.
  if (allowed || closeWithoutPrompt_)
    event->accept();
  else
    event->ignore();
}

void TMainForm::CommitDataRequest(QSessionManager& manager) {
  // Without leave to interact no prompt can be shown; the session then ends the program with
  // a termination signal, which shuts it down in order.
  if (!manager.allowsInteraction()) return;
  const bool allowed = CloseGuard();
  manager.release();
  if (!allowed) {
    manager.cancel();
    return;
  }
  // The administrator agreed to end the program: close now, so that the session's own request
  // to quit, which closes every window, does not ask a second time.
  QMetaObject::invokeMethod(this, &TMainForm::CloseWithoutPrompt, Qt::QueuedConnection);
}

bool TMainForm::CheckAdminPassword() { return ::CheckAdminPassword(this, sysOption_); }

void TMainForm::ShowOptions() {
  if (mode_.ShowOptions) mode_.ShowOptions();
}

void TMainForm::ShowChangePassword() { ShowChangePasswordDialog(this, sysOption_); }

void TMainForm::Test() {
  if (mode_.Test) mode_.Test(this);
}

void TMainForm::ShowAbout() { ShowAboutBox(this, mode_.Title); }

void TMainForm::RequestClose() { close(); }
