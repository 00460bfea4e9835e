/*
 * Carries the test dialog's card commands to the member device, converting between UTF-8 and ANSI;
 * the device's true or false is not passed on.
 */
#include "member/MemberTestModelUnit.h"

#include "platform/CodePage.h"

TMemberTestRead TMemberTestDeviceModel::ReadCard(int32_t channel) {
  std::string cardNo, password, expireDate, guestName, score;
  device_.ReadCard(false, cardNo, password, expireDate, guestName, score, channel);
  return {AnsiToUtf8(cardNo), AnsiToUtf8(password)};
}

void TMemberTestDeviceModel::WriteCard(const std::string& cardNo, int32_t channel) {
  device_.WriteCard(Utf8ToAnsi(cardNo), {}, {}, {}, channel);
}
