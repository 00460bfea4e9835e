#pragma once
// The reader options dialog on the Qt front: shows the reader's port name from Option.ini and
// writes it back when confirmed. The list is disabled, so OK writes the stored choice as the list
// spells it.
#include "forms/ReaderOptionsRulesUnit.h"
#include "frame/OptionUnit.h"
#include "qt/FlowDialogUnit.h"

class TOptionForm : public TFlowDialog {
  Q_OBJECT

 public:
  TOptionForm(TOption& option, QWidget* owner);

 private:
  TReaderOptionsFlow flow_;
};
