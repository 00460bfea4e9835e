#include "doorlock/BaseDoorlockUnit.h"

void TBaseDoorlock::ShowOptions() {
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
                              const TStillWanted& stillWanted, TDeadline deadline) {
  const auto hold = ForCardCall(stillWanted, deadline);
  const bool issued = DoIssueCard(registerId, buildingCode, floorCode, roomCode, guestName, checkInTime,
                                  checkInTime2, checkOutTime, checkOutTime2, isCopy, cardNo);
  seen_.Note(issued);
  return issued;
}

bool TBaseDoorlock::ReadCard(int64_t& cardNo, const TStillWanted& stillWanted, TDeadline deadline) {
  const auto hold = ForCardCall(stillWanted, deadline);
  const bool read = DoReadCard(cardNo);
  seen_.Note(read, read);
  return read;
}

bool TBaseDoorlock::EraseCard(const TStillWanted& stillWanted, TDeadline deadline) {
  const auto hold = ForCardCall(stillWanted, deadline);
  const bool erased = DoEraseCard();
  seen_.Note(erased);
  return erased;
}

TDeviceSeen TBaseDoorlock::LastSeen() const { return seen_.Last(); }

std::unique_lock<TTimedLock> TBaseDoorlock::ForCardCall(const TStillWanted& stillWanted, TDeadline deadline) {
  std::unique_lock<TTimedLock> hold = lock_.ForCardCall(stillWanted, deadline);
  if (!hold.owns_lock()) throw ERequestOverdue("the door lock device, busy with another caller");
  return hold;
}
