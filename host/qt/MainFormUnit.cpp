#include "qt/MainFormUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <string>

#include "qt/ErrorHandlerUnit.h"
#include "qt/FlowDialogUnit.h"
#include "qt/FormBuilderUnit.h"
#include "qt/FormTextUnit.h"
#include "qt/ImageListUnit.h"

TMainForm::TMainForm(TMainSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
  const QString title = Ui(session_.Title());
  SetApplicationTitle(title);
  setWindowTitle(title);
  setWindowIcon(ProgramIcon());
  const TFormTable& table = MainFormTable();
  setObjectName(Ui(table.Name));
  setFont(FormFont(table.Font));
  CreateControls();

  resize(table.ClientWidth, table.ClientHeight);
  CentreOnScreen(this);

  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &TMainForm::CommitDataRequest);
  session_.Start(*this);
}

TMainForm::~TMainForm() { session_.Stop(); }

void TMainForm::CreateControls() {
  std::map<std::string_view, QAction*> actions;
  for (const TMainAction& entry : MainActions()) {
    auto* action = new QAction(Ui(entry.Caption), this);
    action->setObjectName(Ui(entry.Name));
    // A tool button shows the caption as the menu does, ellipsis and mnemonic included.
    action->setIconText(Ui(entry.Caption));
    if (entry.Image != NoImage) action->setIcon(ImageListIcon(entry.Image));
    connect(action, &QAction::triggered, this,
            [this, command = entry.Command] { session_.Command(command); });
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
  session_.CloseWithoutPrompt();
  // A dialog still open runs a loop of its own: end each one, from the top, before closing.
  QWidget* previous = nullptr;
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (dialog == previous) break;
    previous = dialog;
    dialog->reject();
  }
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (session_.CloseRequested())
    event->accept();
  else
    event->ignore();
}

void TMainForm::CommitDataRequest(QSessionManager& manager) {
  // Without leave to interact no prompt can be shown; the session then ends the program with
  // a termination signal, which shuts it down in order.
  if (!manager.allowsInteraction()) return;
  const bool allowed = session_.LogOffRequested();
  manager.release();
  if (!allowed) {
    manager.cancel();
    return;
  }
  // The administrator agreed to end the program: close now, so that the session's own request
  // to quit, which closes every window, does not ask a second time.
  QMetaObject::invokeMethod(this, &TMainForm::CloseWithoutPrompt, Qt::QueuedConnection);
}

void TMainForm::AppendInfoLine(const std::string& ansiLine) { InfoMemo_->appendPlainText(AnsiToQString(ansiLine)); }

void TMainForm::RequestClose() { close(); }

bool TMainForm::Guarded(const std::function<void()>& action) { return RunGuarded(this, action); }

bool TMainForm::ShowDialog(TDialogFlow& flow) { return ShowFlowDialog(this, flow); }

void TMainForm::ShowMessage(const TFormMessage& message) { ShowFormMessage(this, message); }

std::string TMainForm::ApplicationTitle() const { return Utf8(::ApplicationTitle()); }
