#include "qt/OptionFormUnit.h"

#include <QApplication>

#include "forms/SettingsFlowsUnit.h"

TOptionForm::TOptionForm(TOption& option, QWidget* owner) : TFlowDialog(owner), flow_(ReaderOptionsFlowOn(option)) {
  Build(flow_);
}

void ShowReaderOptions(QWidget* owner, TOption& option) {
  TOptionForm form(option, owner != nullptr ? owner : QApplication::activeWindow());
  form.exec();
}
