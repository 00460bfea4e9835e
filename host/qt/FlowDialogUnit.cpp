#include "qt/FlowDialogUnit.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <string>

#include "qt/ErrorHandlerUnit.h"
#include "qt/FormBuilderUnit.h"

namespace {

// The dialog that runs a flow it is given: the main window's and the devices' dialogs.
class TGivenFlowDialog final : public TFlowDialog {
 public:
  TGivenFlowDialog(TDialogFlow& flow, QWidget* owner) : TFlowDialog(owner) { Build(flow); }
};

}  // namespace

void TFlowDialog::Build(TDialogFlow& flow) {
  const TFormTable& table = flow.Table();
  BuildDialog(this, table, Ui(flow.Caption()));
  escCloses_ = false;
  for (const TFormControl& control : table.Controls) {
    if (control.Kind == TControlKind::CancelButton || control.Kind == TControlKind::CloseButton) escCloses_ = true;
    if (control.Kind != TControlKind::Button && control.Kind != TControlKind::DefaultButton) continue;
    connect(findChild<QPushButton*>(Ui(control.Name)), &QPushButton::clicked, this,
            [this, &flow, name = std::string(control.Name)] {
              TQtFormView view(*this);
              TDialogStep step = TDialogStep::Stay;
              view.Guarded([&] { step = flow.Click(name, view); });
              if (step == TDialogStep::Accept) accept();
            });
  }
  TQtFormView view(*this);
  view.Guarded([&] { flow.Create(view); });
}

void TFlowDialog::keyPressEvent(QKeyEvent* event) {
  // Taken here, so that it reaches neither QDialog's reject nor an owner window.
  if (!escCloses_ && event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool ShowFlowDialog(QWidget* owner, TDialogFlow& flow) {
  TGivenFlowDialog dialog(flow, flow.Owned() ? owner : nullptr);
  return dialog.exec() == QDialog::Accepted;
}
