// The Qt front of the programs: a QApplication around the run, the main window's loop, and the
// error boxes where a desktop session can show them.
#include <QApplication>
#include <QMetaObject>

#include <cstdlib>
#include <string_view>

#include "forms/ProgramFrontUnit.h"
#include "qt/FlowDialogUnit.h"
#include "qt/MainFormUnit.h"
#include "qt/MessageBoxUnit.h"

namespace {

// Whether an error box can reach someone: a desktop session to show it in. Offscreen or without
// a display nobody would ever close it.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && (std::string_view(platform) == "offscreen" || std::string_view(platform) == "minimal"))
    return false;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') return true;
  return false;
}

class TQtProgramFront final : public TProgramFront {
 public:
  int RunApplication(int argc, char* argv[], const std::function<int()>& run) override {
    QApplication application(argc, argv);
    return run();
  }

  void ShowStartFailure(int argc, char* argv[], const char* programName, const std::string& failure) override {
    if (!HasDisplay()) return;
    QApplication application(argc, argv);
    ShowMessageBox(nullptr, QString::fromStdString(failure), QString::fromUtf8(programName), QMessageBox::Critical);
  }

  // The main window has shown its own errors; standard error says the rest.
  void ShowRunFailure(const char* /*programName*/, const std::string& /*failure*/) override {}

  std::string ProgramName() const override { return QCoreApplication::applicationName().toStdString(); }

  void Run(TMainSession& session) override {
    TMainForm mainForm(session);
    // A request that came while the window was being made (an error box was open, say) has
    // ended only that box's loop; the main loop must not start then.
    if (!session.Unattended()) {
      mainForm.show();
      session.ShowStartError();
    }
    if (!session.Unattended()) QApplication::exec();
  }

  // exit(), not quit(): quit() would ask the windows to close, and closing asks for the password.
  // It ends every loop of the main thread, a box's or a dialog's too; queued, it also ends a loop
  // that starts after the call.
  void EndUnattended() override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }

  bool ShowDialog(TDialogFlow& flow) override { return ShowFlowDialog(QApplication::activeWindow(), flow); }
};

}  // namespace

TProgramFront& ProgramFront() {
  static TQtProgramFront front;
  return front;
}
