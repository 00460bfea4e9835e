#pragma once
// A Qt dialog built from a dialog flow's table and running the flow: each button's click goes to
// the flow, an error it raises is shown over the dialog, and a click that says so closes it with
// OK. Esc ends it only where its table has a cancel or close button, so that a test dialog at the
// desk is not lost to a stray key.
#include <QDialog>

#include "forms/DialogFlowUnit.h"

class QKeyEvent;

class TFlowDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFlowDialog(QWidget* owner) : QDialog(owner) {}

 protected:
  // Builds the dialog from flow, which outlives it, and runs its Create.
  void Build(TDialogFlow& flow);
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool escCloses_ = true;
};

// Shows the flow's dialog modally over owner (none for a flow that is not owned); true when it
// closed with OK.
bool ShowFlowDialog(QWidget* owner, TDialogFlow& flow);
