#include "doorlock/BaseDoorlockUnit.h"

void TBaseDoorlock::ShowOptions() {
  const std::lock_guard guard(lock_);
  DoShowOptions();
}

void TBaseDoorlock::OpenPort() {
  const std::lock_guard guard(lock_);
  DoOpenPort();
}

void TBaseDoorlock::Beep() {
  const std::lock_guard guard(lock_);
  DoBeep();
}

void TBaseDoorlock::ClosePort() {
  const std::lock_guard guard(lock_);
  DoClosePort();
}

bool TBaseDoorlock::IssueCard(const std::string& registerId, const std::string& buildingCode,
                              const std::string& floorCode, const std::string& roomCode,
                              const std::string& guestName, double checkInTime, double checkInTime2,
                              double checkOutTime, double checkOutTime2, bool isCopy, int64_t& cardNo,
                              const TStillWanted& stillWanted) {
  const auto hold = LockForCall(lock_, stillWanted);
  return DoIssueCard(registerId, buildingCode, floorCode, roomCode, guestName, checkInTime, checkInTime2,
                     checkOutTime, checkOutTime2, isCopy, cardNo);
}

bool TBaseDoorlock::ReadCard(int64_t& cardNo, const TStillWanted& stillWanted) {
  const auto hold = LockForCall(lock_, stillWanted);
  return DoReadCard(cardNo);
}

bool TBaseDoorlock::EraseCard(const TStillWanted& stillWanted) {
  const auto hold = LockForCall(lock_, stillWanted);
  return DoEraseCard();
}
