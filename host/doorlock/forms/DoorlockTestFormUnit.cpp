/*
 * Joins the dialog's table, its buttons and the rules behind them around one model, which lives in
 * the form and so serves every click until the dialog closes.
 */
#include "doorlock/forms/DoorlockTestFormUnit.h"

#include <string>
#include <utility>

#include "frame/forms/FormBuilderUnit.h"

TDoorlockTestForm::TDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store,
                                     const TSysOption& sysOption, TClock clock)
    : model_(device, store, sysOption, std::move(clock)) {
  const TFormTable& table = DoorlockTestFormTable();
  BuildDialog(this, table);
  // Every action calls the device; an error it raises is shown.
  ForwardButtonClicks(this, table,
                      [this](const std::string& name, TFormView& view) { DoorlockTestClick(name, view, model_); });
  // This view serves only the initial fill; each later click brings its own.
  TQtFormView view(*this);
  DoorlockTestCreate(view, model_);
}

void ShowDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption) {
  TDoorlockTestForm form(device, store, sysOption);
  form.exec();
}
