#include "member/BaseMemberUnit.h"

using TClock = std::chrono::steady_clock;

TBaseMember::TBaseMember(std::optional<std::chrono::milliseconds> cardCallLimit) : cardCallLimit_(cardCallLimit) {}

std::unique_lock<std::timed_mutex> TBaseMember::LockForCardCall(const TStillWanted& stillWanted) {
  const TClock::time_point deadline = cardCallLimit_ ? TClock::now() + *cardCallLimit_ : TClock::time_point::max();
  std::unique_lock<std::timed_mutex> hold = LockForCallUntil(lock_, stillWanted, deadline);
  if (hold.owns_lock()) callDeadline_ = deadline;
  return hold;
}

void TBaseMember::ShowOptions() {
  const std::lock_guard guard(lock_);
  callDeadline_ = TClock::time_point::max();
  DoShowOptions();
}

void TBaseMember::OpenPort() {
  const std::lock_guard guard(lock_);
  callDeadline_ = TClock::time_point::max();
  DoOpenPort();
}

void TBaseMember::ClosePort() {
  const std::lock_guard guard(lock_);
  callDeadline_ = TClock::time_point::max();
  DoClosePort();
}

void TBaseMember::Beep() {
  const std::lock_guard guard(lock_);
  callDeadline_ = TClock::time_point::max();
  DoBeep();
}

bool TBaseMember::WriteCard(const std::string& cardNo, const std::string& value2,
                            const std::string& value3, const std::string& value4, int32_t channel,
                            const TStillWanted& stillWanted) {
  const auto hold = LockForCardCall(stillWanted);
  if (!hold.owns_lock()) return false;
  return DoWriteCard(cardNo, value2, value3, value4, channel);
}

bool TBaseMember::ReadCard(bool requestFlag, std::string& cardNo, std::string& password,
                           std::string& expireDate, std::string& guestName, std::string& score,
                           int32_t channel, const TStillWanted& stillWanted) {
  const auto hold = LockForCardCall(stillWanted);
  for (std::string* outValue : {&cardNo, &password, &expireDate, &guestName, &score}) outValue->clear();
  if (!hold.owns_lock()) return false;
  return DoReadCard(requestFlag, cardNo, password, expireDate, guestName, score, channel);
}
