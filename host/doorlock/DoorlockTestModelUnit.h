#pragma once
// The door lock test dialog's model on the host's door lock device and record store: what both
// fronts of the dialog call. Texts cross in UTF-8; inside the host they are ANSI.
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "forms/DoorlockTestRulesUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/DateTimeUnit.h"

class TDoorlockTestDeviceModel final : public TDoorlockTestModel {
 public:
  // clock: "now", taken once for each initial time and again at each card issue.
  TDoorlockTestDeviceModel(TBaseDoorlock& device, TDoorlockRecordManager& store, const TSysOption& sysOption,
                           TClock clock);

  void OpenPort() override { device_.OpenPort(); }
  void Beep() override { device_.Beep(); }
  void ClosePort() override { device_.ClosePort(); }
  void EraseCard() override { device_.EraseCard(); }
  int64_t ReadCard() override;
  // Both texts are converted before anything is stored or issued; unlike a request, no delays
  // apply. The device's result is not shown.
  void WriteCard(const TDoorlockTestCard& card) override;
  std::string InitialCheckIn() override { return initialCheckIn_; }
  std::string InitialCheckOut() override { return initialCheckOut_; }

 private:
  TBaseDoorlock& device_;
  TDoorlockRecordManager& store_;
  const TSysOption& sysOption_;
  const TClock clock_;
  std::string initialCheckIn_;
  std::string initialCheckOut_;
};
