#pragma once
// The virtual encoder: lets a person or a test try door lock mode without hardware. It keeps no
// state of its own; its files lie in one folder and are read again on every call:
//   encoder.txt       UTF-8 "Key=Value" lines. The card on the encoder has the keys CardNo,
//                     RegisterId, BuildingCode, FloorCode, RoomCode, GuestName, CheckInTime,
//                     CheckOutTime ("yyyy-mm-dd hh:nn:ss") and IsCopy (0 or 1); no CardNo, no
//                     card. LastCardNo keeps the last number the encoder issued.
//   encoder-fail.txt  each line naming an operation (IssueCard, ReadCard, EraseCard) makes it
//                     fail without touching the card or the caller's card number.
//   encoder.log       the journal: one UTF-8 line per call, the operation's name, its arguments
//                     in order (the card number as it is after the call) and, for the card
//                     operations, the result (1 or 0), separated by tabs; date-times as
//                     "yyyy-mm-dd hh:nn:ss.zzz", flags as 1 or 0.
// An encoder.txt or encoder-fail.txt that is not a regular file, or is larger than 64 KiB,
// counts as missing; such an encoder.txt is never replaced. A file that cannot be read or
// written, a malformed encoder.txt or a date-time out of range raises an error to the caller,
// after the call is journaled as failed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "doorlock/BaseDoorlockUnit.h"
#include "platform/KeyValueFile.h"

class TVirtualDoorlock : public TBaseDoorlock {
 public:
  // folder: where the encoder's files lie (the program folder). showOptionsDialog: what
  // ShowOptions shows; none shows nothing.
  explicit TVirtualDoorlock(const std::string& folder, std::function<void()> showOptionsDialog = {});

 protected:
  void DoShowOptions() override;
  void DoOpenPort() override;
  void DoBeep() override;
  void DoClosePort() override;
  // Writes a new card, replacing the one on the encoder, numbered LastCardNo + 1 (the first
  // card is 1). Line breaks in the texts are written on the card as blanks.
  bool DoIssueCard(const std::string& registerId, const std::string& buildingCode, const std::string& floorCode,
                   const std::string& roomCode, const std::string& guestName, double checkInTime,
                   double checkInTime2, double checkOutTime, double checkOutTime2, bool isCopy,
                   int64_t& cardNo) override;
  // Gives the number of the card on the encoder; fails with no card.
  bool DoReadCard(int64_t& cardNo) override;
  // Takes the card off the encoder, keeping LastCardNo; fails with no card.
  bool DoEraseCard() override;

 private:
  bool FailureAsked(const std::string& operation) const;
  // The encoder's keys; empty when encoder.txt is missing. Throws when it cannot take the
  // encoder's keys back (see above).
  TKeyValues ReadEncoderForWriting() const;
  void Journal(const std::vector<std::string>& fields) const;

  const std::filesystem::path encoderFile_;
  const std::filesystem::path failFile_;
  const std::filesystem::path journalFile_;
  const std::function<void()> showOptionsDialog_;
};
