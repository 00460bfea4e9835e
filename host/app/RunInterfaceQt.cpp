#include "app/RunInterfaceUnit.h"

#include <QApplication>
#include <QMetaObject>

#include "frame/forms/FlowDialogUnit.h"
#include "frame/forms/MainFormUnit.h"

namespace {

// The main loop of the QApplication that main made before the window.
class TQtMainLoopFront final : public TMainLoopFront {
 public:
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
  bool ShowDialog(TDialogFlow& flow) override { return ShowFlowDialog(QApplication::activeWindow(), flow); }

  void EndUnattended() override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }
};

}  // namespace

TMainLoopFront& MainLoopFront() {
  static TQtMainLoopFront front;
  return front;
}
