#include "doorlock/RoomCardIssueUnit.h"

namespace {

// The card type of every card the host issues: a room card.
constexpr int32_t RoomCardType = 1;

}  // namespace

bool IssueRoomCard(const TRoomCardIssue& issue, TBaseDoorlock* device, TDoorlockRecordManager& store,
                   const TSysOption& sysOption, const TClock& clock, int64_t& cardNo,
                   const TStillWanted& stillWanted) {
  const std::string roomNo = issue.BuildingCode + issue.FloorCode + issue.RoomCode;
  const auto nowLessDelay = [&] {
    return IncMinutes(EncodeOleDateTime(clock()), -int64_t{sysOption.DelayMinutes});
  };

  // A card answered as issued has its records kept: when the store cannot keep anything now, no
  // card is made.
  if ((sysOption.UseNativeDoorlockDb || sysOption.SaveDoorlockRecord) && !store.CanKeep()) return false;

  double lastCheckInTime = issue.CheckInTime;
  if (sysOption.UseNativeDoorlockDb && !issue.IsCopy) {
    lastCheckInTime = nowLessDelay();
  } else if (sysOption.UseNativeDoorlockDb) {
    // A copy with a time of its own would shut out the guest's first card on locks that honour
    // the newest time: without the room's real time there is no copy.
    const std::optional<double> stored = store.ReadLastCheckInTime(roomNo);
    if (!stored) return false;
    lastCheckInTime = *stored;
    if (lastCheckInTime == 0) {
      lastCheckInTime = nowLessDelay();
      if (!store.AddRoom(roomNo, lastCheckInTime)) return false;
    }
  }

  const bool issued =
      device != nullptr && device->IssueCard(issue.RegisterId, issue.BuildingCode, issue.FloorCode, issue.RoomCode,
                                             issue.GuestName, lastCheckInTime, lastCheckInTime, issue.CheckOutTime,
                                             issue.CheckOutTime, issue.IsCopy, cardNo, stillWanted);

  bool kept = true;
  if (issued && sysOption.UseNativeDoorlockDb && !issue.IsCopy)
    kept = store.UpdateLastCheckInTime(roomNo, lastCheckInTime);
  if (sysOption.SaveDoorlockRecord)
    kept = store.AddIssueCardRecord(issue.RegisterId, std::to_string(cardNo), roomNo, RoomCardType, lastCheckInTime,
                                    issue.CheckInTime, issue.CheckOutTime, issue.IsCopy, issue.GuestName,
                                    EncodeOleDateTime(clock())) &&
           kept;
  return issued && kept;
}