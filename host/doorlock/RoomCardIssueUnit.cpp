#include "doorlock/RoomCardIssueUnit.h"

namespace {

// The card type of every card the host issues: a room card.
constexpr int32_t RoomCardType = 1;
// Steps before the card that took longer than this have waited (for a locked file, a slow
// server): the PMS may have given up meanwhile.
constexpr std::chrono::milliseconds WaitedMoment{1000};

}  // namespace

bool IssueRoomCard(const TRoomCardIssue& issue, TBaseDoorlock* device, TDoorlockRecordManager& store,
                   const TSysOption& sysOption, const TClock& clock, int64_t& cardNo,
                   const TStillWanted& stillWanted, TDeadline deadline) {
  const auto started = std::chrono::steady_clock::now();
  const TDeadline beforeCard = Before(deadline, CardAndRecordsReserve);
  const std::string roomNo = issue.BuildingCode + issue.FloorCode + issue.RoomCode;
  const auto nowLessDelay = [&] {
    return IncMinutes(EncodeOleDateTime(clock()), -int64_t{sysOption.DelayMinutes});
  };

  // A card answered as issued has its records kept: when the store cannot keep anything now, no
  // card is made. The store is held until the records are kept, so that they queue behind no
  // other request.
  const bool usesStore = sysOption.UseNativeDoorlockDb || sysOption.SaveDoorlockRecord;
  TDoorlockRecordManager::THold storeHold;
  if (usesStore) {
    storeHold = store.HoldForIssue(beforeCard, stillWanted);
    if (!storeHold.owns_lock() || !store.CanKeep(beforeCard)) return false;
  }

  double lastCheckInTime = issue.CheckInTime;
  if (sysOption.UseNativeDoorlockDb && !issue.IsCopy) {
    lastCheckInTime = nowLessDelay();
  } else if (sysOption.UseNativeDoorlockDb) {
    // A copy with a time of its own would shut out the guest's first card on locks that honour
    // the newest time: without the room's real time there is no copy.
    const std::optional<double> stored = store.ReadLastCheckInTime(roomNo, beforeCard);
    if (!stored) return false;
    lastCheckInTime = *stored;
    if (lastCheckInTime == 0) {
      lastCheckInTime = nowLessDelay();
      if (!store.AddRoom(roomNo, lastCheckInTime, beforeCard)) return false;
    }
  }
  if (usesStore && std::chrono::steady_clock::now() - started > WaitedMoment && stillWanted && !stillWanted())
    throw ERequestAbandoned("the record store");

  const bool issued =
      device != nullptr && device->IssueCard(issue.RegisterId, issue.BuildingCode, issue.FloorCode, issue.RoomCode,
                                             issue.GuestName, lastCheckInTime, lastCheckInTime, issue.CheckOutTime,
                                             issue.CheckOutTime, issue.IsCopy, cardNo, stillWanted,
                                             Before(deadline, RecordsReserve));

  bool kept = true;
  if (issued && sysOption.UseNativeDoorlockDb && !issue.IsCopy)
    kept = store.UpdateLastCheckInTime(roomNo, lastCheckInTime, deadline);
  if (sysOption.SaveDoorlockRecord)
    kept = store.AddIssueCardRecord(issue.RegisterId, std::to_string(cardNo), roomNo, RoomCardType, lastCheckInTime,
                                    issue.CheckInTime, issue.CheckOutTime, issue.IsCopy, issue.GuestName,
                                    EncodeOleDateTime(clock()), deadline) &&
           kept;
  return issued && kept;
}