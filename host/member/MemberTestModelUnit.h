#pragma once
// The member test dialog's model on the host's member device: what both fronts of the dialog
// call. Texts cross in UTF-8; inside the host they are ANSI.
#include "forms/MemberTestRulesUnit.h"
#include "member/BaseMemberUnit.h"

class TMemberTestDeviceModel final : public TMemberTestModel {
 public:
  explicit TMemberTestDeviceModel(TBaseMember& device) : device_(device) {}

  void OpenPort() override { device_.OpenPort(); }
  void ClosePort() override { device_.ClosePort(); }
  void Beep() override { device_.Beep(); }
  // RequestFlag false; of the five out-values only the number and the password are shown.
  TMemberTestRead ReadCard(int32_t channel) override;
  // Value2 to Value4 empty.
  void WriteCard(const std::string& cardNo, int32_t channel) override;

 private:
  TBaseMember& device_;
};
