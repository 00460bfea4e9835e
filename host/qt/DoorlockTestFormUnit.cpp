#include "qt/DoorlockTestFormUnit.h"

#include <utility>

TDoorlockTestForm::TDoorlockTestForm(TBaseDoorlock& device, TDoorlockRecordManager& store,
                                     const TSysOption& sysOption, TClock clock)
    : TFlowDialog(nullptr), model_(device, store, sysOption, std::move(clock)), flow_(model_) {
  Build(flow_);
}
