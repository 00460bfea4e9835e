/*
 * Wraps every Do* slot in the device lock. The hold is a named local, so it lasts until the slot
 * has returned or thrown; an unnamed one would be gone before the slot ran.
 */
#include "doorlock/BaseDoorlockUnit.h"

void TBaseDoorlock::ShowOptions() {
  // Held until the dialog closes, so card calls from other threads wait that long.
  const auto hold = lock_.ForOperation();
  DoShowOptions();
}

void TBaseDoorlock::OpenPort() {
  const auto hold = lock_.ForOperation();
  DoOpenPort();
}

void TBaseDoorlock::Beep() {
  const auto hold = lock_.ForOperation();
  DoBeep();
}

void TBaseDoorlock::ClosePort() {
  const auto hold = lock_.ForOperation();
  DoClosePort();
}

bool TBaseDoorlock::IssueCard(const std::string& registerId, const std::string& buildingCode,
                              const std::string& floorCode, const std::string& roomCode,
                              const std::string& guestName, double checkInTime, double checkInTime2,
                              double checkOutTime, double checkOutTime2, bool isCopy, int64_t& cardNo,
                              const TStillWanted& stillWanted) {
  // Only the lock gets stillWanted; the Do* slot does not, so from here on the driver is not told
  // that the caller has gone.
  const auto hold = lock_.ForCardCall(stillWanted);
  return DoIssueCard(registerId, buildingCode, floorCode, roomCode, guestName, checkInTime, checkInTime2,
                     checkOutTime, checkOutTime2, isCopy, cardNo);
}

bool TBaseDoorlock::ReadCard(int64_t& cardNo, const TStillWanted& stillWanted) {
  const auto hold = lock_.ForCardCall(stillWanted);
  return DoReadCard(cardNo);
}

bool TBaseDoorlock::EraseCard(const TStillWanted& stillWanted) {
  const auto hold = lock_.ForCardCall(stillWanted);
  return DoEraseCard();
}
