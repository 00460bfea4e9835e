#include "doorlock/BaseDoorlockUnit.h"

#include <optional>

namespace {

// A card call that could not take the device by the request's deadline.
bool DoneInTime(std::optional<bool> done) {
  if (!done) throw ERequestOverdue("the door lock device, busy with another caller");
  return *done;
}

}  // namespace

bool TBaseDoorlock::IssueCard(const std::string& registerId, const std::string& buildingCode,
                              const std::string& floorCode, const std::string& roomCode,
                              const std::string& guestName, double checkInTime, double checkInTime2,
                              double checkOutTime, double checkOutTime2, bool isCopy, int64_t& cardNo,
                              const TStillWanted& stillWanted, TDeadline deadline) {
  return DoneInTime(CardCall(stillWanted, deadline, false, [&] {
    return DoIssueCard(registerId, buildingCode, floorCode, roomCode, guestName, checkInTime, checkInTime2,
                       checkOutTime, checkOutTime2, isCopy, cardNo);
  }));
}

bool TBaseDoorlock::ReadCard(int64_t& cardNo, const TStillWanted& stillWanted, TDeadline deadline) {
  return DoneInTime(CardCall(stillWanted, deadline, true, [&] { return DoReadCard(cardNo); }));
}

bool TBaseDoorlock::EraseCard(const TStillWanted& stillWanted, TDeadline deadline) {
  return DoneInTime(CardCall(stillWanted, deadline, false, [&] { return DoEraseCard(); }));
}
