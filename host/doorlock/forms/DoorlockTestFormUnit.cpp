#include "doorlock/forms/DoorlockTestFormUnit.h"

#include <QPushButton>
#include <string>
#include <utility>

#include "frame/forms/ErrorHandlerUnit.h"
#include "frame/forms/FormBuilderUnit.h"

TDoorlockTestForm::TDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store,
                                     const TSysOption& sysOption, TClock clock)
    : model_(device, store, sysOption, std::move(clock)) {
  const TFormTable& table = DoorlockTestFormTable();
  BuildDialog(this, table);
  for (const TFormControl& control : table.Controls) {
    if (control.Kind != TControlKind::Button) continue;
    // Every action calls the device; an error it raises is shown, never left to the event loop.
    connect(findChild<QPushButton*>(Ui(control.Name)), &QPushButton::clicked, this,
            [this, name = std::string(control.Name)] {
              RunGuarded(this, [this, &name] {
                TQtFormView view(*this);
                DoorlockTestClick(name, view, model_);
              });
            });
  }
  TQtFormView view(*this);
  DoorlockTestCreate(view, model_);
}

void ShowDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption) {
  TDoorlockTestForm form(device, store, sysOption);
  form.exec();
}
