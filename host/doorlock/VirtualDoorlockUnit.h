#pragma once
// The virtual encoder: lets a person or a test try door lock mode without hardware. It keeps no
// state of its own; its files (see VirtualDeviceFiles.h) lie in one folder and are read again on
// every call:
//   encoder.txt       the card on the encoder: CardNo, RegisterId, BuildingCode, FloorCode,
//                     RoomCode, GuestName, CheckInTime, CheckOutTime ("yyyy-mm-dd hh:nn:ss") and
//                     IsCopy (0 or 1); no CardNo, no card. LastCardNo keeps the last number the
//                     encoder issued.
//   encoder-fail.txt  a line IssueCard, ReadCard or EraseCard makes that operation fail without
//                     touching the card or the caller's card number.
//   encoder.log       the journal: the operation's name, its arguments in order (the card number
//                     as it is after the call) and, for the card operations, the result; date-times
//                     as "yyyy-mm-dd hh:nn:ss.zzz", flags as 1 or 0.
// A card issue whose texts hold a line break, or whose times are no date-times, fails: the card
// cannot hold them. A file that cannot be read or written, a malformed encoder.txt or one that
// counts as missing but is there (never replaced) raises an error to the caller.
#include <cstdint>
#include <string>

#include "doorlock/BaseDoorlockUnit.h"
#include "platform/VirtualDevice.h"

class TVirtualDoorlock : public TVirtualDevice<TBaseDoorlock> {
 public:
  // folder: where the encoder's files lie (the program folder). showOptionsDialog: what
  // ShowOptions shows; none shows nothing.
  explicit TVirtualDoorlock(const std::string& folder, TVirtualDeviceOptions showOptionsDialog = {});

 protected:
  // Writes a new card, replacing the one on the encoder, numbered LastCardNo + 1 (the first
  // card is 1).
  bool DoIssueCard(const std::string& registerId, const std::string& buildingCode, const std::string& floorCode,
                   const std::string& roomCode, const std::string& guestName, double checkInTime,
                   double checkInTime2, double checkOutTime, double checkOutTime2, bool isCopy,
                   int64_t& cardNo) override;
  // Gives the number of the card on the encoder; fails with no card.
  bool DoReadCard(int64_t& cardNo) override;
  // Takes the card off the encoder, keeping LastCardNo; fails with no card.
  bool DoEraseCard() override;
};
