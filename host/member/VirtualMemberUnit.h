#pragma once
// The virtual member-card device: lets a person or a test try member-card mode without
// hardware. It keeps no state of its own; its files (see VirtualDeviceFiles.h) lie in one folder
// and are read again on every call:
//   member.txt       the card on the device, with the keys CardNo, Password, ExpireDate,
//                    GuestName, Score and Channel; no file, no card.
//   member-fail.txt  a line WriteCard or ReadCard makes that operation fail.
//   member.log       the journal: the operation's name, its arguments in order (out-values as
//                    they are after the call) and its result.
// A write of a card number with a line break fails: the card cannot hold it. A file that cannot
// be read or written, a malformed member.txt or one that counts as missing but is there (never
// replaced) raises an error to the caller.
#include <cstdint>
#include <string>

#include "member/BaseMemberUnit.h"
#include "platform/VirtualDevice.h"

class TVirtualMember : public TVirtualDevice<TBaseMember> {
 public:
  // folder: where the device's files lie (the program folder). showOptionsDialog: what
  // ShowOptions shows; none shows nothing.
  explicit TVirtualMember(const std::string& folder, TVirtualDeviceOptions showOptionsDialog = {});

 protected:
  // Writes CardNo and Channel onto the card, keeping its other keys, or makes a new card with
  // them.
  bool DoWriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                   const std::string& value4, int32_t channel) override;
  // Gives the card's texts as they stand in the file, whatever the channel; fails with no card.
  // A read made to fail still gives the card's texts.
  bool DoReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                  std::string& guestName, std::string& score, int32_t channel) override;
};
