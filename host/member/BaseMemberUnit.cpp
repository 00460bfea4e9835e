#include "member/BaseMemberUnit.h"

TBaseMember::TBaseMember(std::optional<std::chrono::milliseconds> cardCallLimit) : lock_(cardCallLimit) {}

void TBaseMember::ShowOptions() {
  const auto hold = lock_.ForOperation();
  DoShowOptions();
}

void TBaseMember::OpenPort() {
  const auto hold = lock_.ForOperation();
  DoOpenPort();
}

void TBaseMember::ClosePort() {
  const auto hold = lock_.ForOperation();
  DoClosePort();
}

void TBaseMember::Beep() {
  const auto hold = lock_.ForOperation();
  DoBeep();
}

bool TBaseMember::WriteCard(const std::string& cardNo, const std::string& value2,
                            const std::string& value3, const std::string& value4, int32_t channel,
                            const TStillWanted& stillWanted) {
  const auto hold = lock_.ForCardCall(stillWanted);
  if (!hold.owns_lock()) return false;
  const bool written = DoWriteCard(cardNo, value2, value3, value4, channel);
  seen_.Note(written);
  return written;
}

bool TBaseMember::ReadCard(bool requestFlag, std::string& cardNo, std::string& password,
                           std::string& expireDate, std::string& guestName, std::string& score,
                           int32_t channel, const TStillWanted& stillWanted) {
  const auto hold = lock_.ForCardCall(stillWanted);
  for (std::string* outValue : {&cardNo, &password, &expireDate, &guestName, &score}) outValue->clear();
  if (!hold.owns_lock()) return false;
  const bool read = DoReadCard(requestFlag, cardNo, password, expireDate, guestName, score, channel);
  seen_.Note(read, read);
  return read;
}

TDeviceSeen TBaseMember::LastSeen() const { return seen_.Last(); }
