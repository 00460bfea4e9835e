#pragma once
// The issue of one room card, shared by a request and the test dialog: the card's last check-in
// time from the room's record as the settings ask, the device call, then the room's time and
// the issue journal in the record store.
#include <chrono>
#include <cstdint>
#include <string>

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/DateTimeUnit.h"

struct TRoomCardIssue {
  std::string RegisterId;
  std::string BuildingCode;
  std::string FloorCode;
  std::string RoomCode;
  std::string GuestName;
  double CheckInTime = 0;
  double CheckOutTime = 0;
  bool IsCopy = false;
};

// Issues the card on device (none: the issue fails) and returns whether the device wrote it and
// the store kept what the settings ask it to keep (the room's time, the issue record): a card
// answered as issued is a card whose records are kept. cardNo receives the number the device
// gives, on failure too. When the store can keep nothing now (its file or outbox cannot be
// used), the device is not called. A new card moves the room's last check-in time to now less
// DelayMinutes; a copy keeps the stored one, recording now for a room that has none (kept before
// the card is made). A copy whose room's time cannot be read is not issued: the device is not
// called and nothing is recorded (the store has logged why). clock gives "now". Throws
// ERequestAbandoned, after the steps before the device call, when the call had to wait for the
// store or the device and stillWanted then says no.
//
// deadline: the request's. The store is held for the whole issue; the steps before the card
// end CardAndRecordsReserve before the deadline, the wait for the device RecordsReserve before
// it, so that a card made has the time to have its records kept. A step that runs into its
// limit fails the issue before the card is made (the store logs what it waited for); a wait for
// the device that does throws ERequestOverdue.
inline constexpr std::chrono::milliseconds CardAndRecordsReserve{2000};
inline constexpr std::chrono::milliseconds RecordsReserve{1000};
bool IssueRoomCard(const TRoomCardIssue& issue, TBaseDoorlock* device, TDoorlockRecordManager& store,
                   const TSysOption& sysOption, const TClock& clock, int64_t& cardNo,
                   const TStillWanted& stillWanted = {}, TDeadline deadline = NoDeadline);
