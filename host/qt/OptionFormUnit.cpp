#include "qt/OptionFormUnit.h"

#include "forms/SettingsFlowsUnit.h"

TOptionForm::TOptionForm(TOption& option, QWidget* owner) : TFlowDialog(owner), flow_(ReaderOptionsFlowOn(option)) {
  Build(flow_);
}
