#pragma once
// The virtual member-card device: lets a person or a test try member-card mode without
// hardware. It keeps no state of its own; its files lie in one folder and are read again on
// every call:
//   member.txt       the card on the device, UTF-8 "Key=Value" lines with the keys CardNo,
//                    Password, ExpireDate, GuestName, Score and Channel; no file, no card.
//   member-fail.txt  each line naming an operation (WriteCard, ReadCard) makes it fail.
//   member.log       the journal: one UTF-8 line per call, the operation's name, its arguments
//                    in order (out-values as they are after the call) and its result (1 or 0),
//                    separated by tabs.
// A member.txt or member-fail.txt that is not a regular file, or is larger than 64 KiB, counts
// as missing. A file that cannot be read or written, or a malformed member.txt, raises
// EKeyValueFileError to the caller.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "member/BaseMemberUnit.h"

class TVirtualMember : public TBaseMember {
 public:
  // folder: where the device's files lie (the program folder). showOptionsDialog: what
  // ShowOptions shows; none shows nothing.
  explicit TVirtualMember(const std::string& folder, std::function<void()> showOptionsDialog = {});

 protected:
  void DoShowOptions() override;
  void DoOpenPort() override;
  void DoClosePort() override;
  void DoBeep() override;
  // Writes CardNo and Channel onto the card, keeping its other keys, or makes a new card with
  // them. Throws std::invalid_argument for a card number that holds a line break.
  bool DoWriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                   const std::string& value4, int32_t channel) override;
  // Gives the card's texts as they stand in the file, whatever the channel; fails with no card.
  // A read made to fail still gives the card's texts.
  bool DoReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                  std::string& guestName, std::string& score, int32_t channel) override;

 private:
  bool FailureAsked(const std::string& operation) const;
  void WriteCardFile(const std::string& cardNo, int32_t channel) const;
  bool ReadCardFile(std::string& cardNo, std::string& password, std::string& expireDate,
                    std::string& guestName, std::string& score) const;
  void Journal(const std::vector<std::string>& fields) const;

  const std::filesystem::path cardFile_;
  const std::filesystem::path failFile_;
  const std::filesystem::path journalFile_;
  const std::function<void()> showOptionsDialog_;
};
