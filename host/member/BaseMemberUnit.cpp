#include "member/BaseMemberUnit.h"

void TBaseMember::ShowOptions() {
  const std::lock_guard guard(lock_);
  DoShowOptions();
}

void TBaseMember::OpenPort() {
  const std::lock_guard guard(lock_);
  DoOpenPort();
}

void TBaseMember::ClosePort() {
  const std::lock_guard guard(lock_);
  DoClosePort();
}

void TBaseMember::Beep() {
  const std::lock_guard guard(lock_);
  DoBeep();
}

bool TBaseMember::WriteCard(const std::string& cardNo, const std::string& value2,
                            const std::string& value3, const std::string& value4, int32_t channel,
                            const TStillWanted& stillWanted) {
  const auto hold = LockForCall(lock_, stillWanted);
  return DoWriteCard(cardNo, value2, value3, value4, channel);
}

bool TBaseMember::ReadCard(bool requestFlag, std::string& cardNo, std::string& password,
                           std::string& expireDate, std::string& guestName, std::string& score,
                           int32_t channel, const TStillWanted& stillWanted) {
  const auto hold = LockForCall(lock_, stillWanted);
  for (std::string* outValue : {&cardNo, &password, &expireDate, &guestName, &score}) outValue->clear();
  return DoReadCard(requestFlag, cardNo, password, expireDate, guestName, score, channel);
}
