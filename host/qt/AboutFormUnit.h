#pragma once
// The About box on the Qt front: the program's title, version, copyright and maker.
#include <QString>

#include "forms/AboutFormRulesUnit.h"
#include "qt/FlowDialogUnit.h"

class TAboutForm : public TFlowDialog {
  Q_OBJECT

 public:
  // title: the run mode's title.
  TAboutForm(const QString& title, QWidget* owner);

 private:
  TAboutFlow flow_;
};
