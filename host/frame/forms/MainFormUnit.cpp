#include "frame/forms/MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <iostream>
#include <stdexcept>
#include <string>

#include "frame/forms/AboutFormUnit.h"
#include "frame/forms/ChangePasswordFormUnit.h"
#include "frame/forms/CheckPasswordFormUnit.h"
#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormTextUnit.h"
#include "frame/forms/ImageListUnit.h"
#include "platform/DateTimeUnit.h"

namespace {

constexpr int NoImage = -1;

void NameToolButton(QToolBar* toolBar, QAction* action, const QString& name) {
  toolBar->widgetForAction(action)->setObjectName(name);
}

}  // namespace

TMainForm::TMainForm(TSysOption& sysOption, TMainFormMode mode, TMainFormService& service, QWidget* parent)
    : QMainWindow(parent), sysOption_(sysOption), mode_(std::move(mode)), service_(service) {
  setObjectName(QStringLiteral("MainForm"));
  // Date and time texts without an explicit format read and write with the host's formats
  // from here on, before the request service starts.
  ApplyProcessTextFormats();
  SetApplicationTitle(mode_.Title);
  setWindowTitle(mode_.Title);
  setWindowIcon(ProgramIcon());
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  CreateControls();

  resize(873, 500);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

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

QAction* TMainForm::NewAction(const QString& name, const QString& caption, int image,
                              void (TMainForm::*command)()) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  // A tool button shows the caption as the menu does, ellipsis and mnemonic included.
  action->setIconText(caption);
  if (image != NoImage) action->setIcon(ImageListIcon(image));
  connect(action, &QAction::triggered, this, [this, command] { RunGuarded(this, [this, command] { (this->*command)(); }); });
  return action;
}

void TMainForm::CreateControls() {
  QAction* exitAction = NewAction(QStringLiteral("ExitAction"), QString::fromUtf8(u8"退出(&X)"), 3,
                                  &TMainForm::ExitActionExecute);
  QAction* optionAction = NewAction(QStringLiteral("OptionAction"), QString::fromUtf8(u8"选项(&O)..."), 0,
                                    &TMainForm::OptionActionExecute);
  QAction* changePasswordAction = NewAction(QStringLiteral("ChangePasswordAction"),
                                            QString::fromUtf8(u8"更改管理员密码(&C)"), 1,
                                            &TMainForm::ChangePasswordActionExecute);
  QAction* aboutAction = NewAction(QStringLiteral("AboutAction"), QString::fromUtf8(u8"关于(&A)..."), 2,
                                   &TMainForm::AboutActionExecute);
  QAction* testAction = NewAction(QStringLiteral("TestAction"), QString::fromUtf8(u8"测试(&T)"), NoImage,
                                  &TMainForm::TestActionExecute);

  menuBar()->setObjectName(QStringLiteral("MainMenu"));
  QMenu* fileMenu = menuBar()->addMenu(QString::fromUtf8(u8"文件(&F)"));
  fileMenu->setObjectName(QStringLiteral("FileMenu"));
  fileMenu->addAction(exitAction);
  QMenu* toolsMenu = menuBar()->addMenu(QString::fromUtf8(u8"工具(&T)"));
  toolsMenu->setObjectName(QStringLiteral("ToolsMenu"));
  toolsMenu->addAction(optionAction);
  toolsMenu->addAction(testAction);
  toolsMenu->addSeparator();
  toolsMenu->addAction(changePasswordAction);
  QMenu* helpMenu = menuBar()->addMenu(QString::fromUtf8(u8"帮助(&H)"));
  helpMenu->setObjectName(QStringLiteral("HelpMenu"));
  helpMenu->addAction(aboutAction);

  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName(QStringLiteral("ToolBar"));
  toolBar->setMovable(false);
  toolBar->setFloatable(false);
  toolBar->setIconSize(QSize(16, 16));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolBar->addAction(optionAction);
  toolBar->addAction(changePasswordAction);
  toolBar->addSeparator();
  toolBar->addAction(aboutAction);
  toolBar->addSeparator();
  toolBar->addAction(exitAction);
  NameToolButton(toolBar, optionAction, QStringLiteral("OptionButton"));
  NameToolButton(toolBar, changePasswordAction, QStringLiteral("ChangePasswordButton"));
  NameToolButton(toolBar, aboutAction, QStringLiteral("HelpButton"));
  NameToolButton(toolBar, exitAction, QStringLiteral("ExitButton"));
  addToolBar(Qt::TopToolBarArea, toolBar);
  // No menu for hiding the tool bar.
  setContextMenuPolicy(Qt::PreventContextMenu);

  auto* client = new QWidget(this);
  InfoMemo_ = new QPlainTextEdit(client);
  InfoMemo_->setObjectName(QStringLiteral("InfoMemo"));
  InfoMemo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  InfoMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Outside any layout: the memo keeps its size when the window is resized.
  InfoMemo_->setGeometry(0, 0, 857, 401);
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

bool TMainForm::CloseAllowed() {
  bool allowed = false;
  RunGuarded(this, [this, &allowed] { allowed = CheckAdminPassword(this, sysOption_); });
  return allowed;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  const bool allowed = closeWithoutPrompt_ || CloseAllowed();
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
  const bool allowed = CloseAllowed();
  manager.release();
  if (!allowed) {
    manager.cancel();
    return;
  }
  // The administrator agreed to end the program: close now, so that the session's own request
  // to quit, which closes every window, does not ask a second time.
  QMetaObject::invokeMethod(this, &TMainForm::CloseWithoutPrompt, Qt::QueuedConnection);
}

void TMainForm::ExitActionExecute() { close(); }

void TMainForm::OptionActionExecute() {
  if (!CheckAdminPassword(this, sysOption_)) return;
  if (mode_.ShowOptions) mode_.ShowOptions();
}

void TMainForm::ChangePasswordActionExecute() {
  if (CheckAdminPassword(this, sysOption_)) ShowChangePasswordDialog(this, sysOption_);
}

void TMainForm::TestActionExecute() {
  if (mode_.Test) mode_.Test(this);
}

void TMainForm::AboutActionExecute() { ShowAboutBox(this, mode_.Title); }
