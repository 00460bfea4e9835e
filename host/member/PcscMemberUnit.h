#pragma once
// The member-card device on a PC/SC reader: MIFARE Classic 1K and 4K member cards, read and
// written with the reader's storage-card commands (card UID, load key, general authenticate,
// read binary, update binary). The records' layout is PcscCardLayoutUnit's; key A of the member
// sectors comes from member.key (PcscKeyFileUnit).
//
// Every card call connects to the smart-card service when it has no live connection, takes the
// reader (the first whose name holds the reader setting and has a card), does its work and lets
// the card go. Nothing waits for a card: no card, a card with other keys, no reader or no
// service fails the call at once with one line in the log, and the next call starts afresh. A
// read or a write ends within PcscCallLimit, its wait for the device and all its calls to the
// service together, so that requests queued behind a service that does not answer are each
// answered in time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/LogFileUnit.h"
#include "member/BaseMemberUnit.h"
#include "member/PcscCardLayoutUnit.h"
#include "member/PcscReaderUnit.h"

class TMifareCard;

// What the options dialog shows: the readers, the UID of the card on the chosen reader and the
// key file in use. Error is empty when the service answered.
struct TPcscMemberStatus {
  std::string Error;
  std::vector<TPcscReaderState> Readers;
  std::string ChosenReader;
  std::string CardUid;  // hexadecimal, empty when no card could be read
  std::string KeyFile;  // what member.key gives, in words; never the key
};

class TPcscMember : public TBaseMember {
 public:
  // folder: the program folder with its trailing separator (member.key lies there). readerFilter:
  // part of the reader's name, empty for any reader. showOptionsDialog: what ShowOptions shows,
  // given this device.
  TPcscMember(std::string folder, std::string readerFilter, TLogFile& logFile,
              std::function<void(TPcscMember&)> showOptionsDialog = {});
  ~TPcscMember() override;

  // Asks the service and the card now; for the options dialog, which runs inside ShowOptions.
  TPcscMemberStatus Status();

 protected:
  void DoShowOptions() override;
  // Connects to the smart-card service and keeps the connection; ClosePort lets it go.
  void DoOpenPort() override;
  void DoClosePort() override;
  // Sounds the buzzer of readers that take the common pseudo-command (FF 00 40); a reader or
  // card that refuses it is left alone.
  void DoBeep() override;
  // Value2 password, Value3 expiry date, Value4 guest name, each kept from the card when empty.
  bool DoWriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                   const std::string& value4, int32_t channel) override;
  // RequestFlag means nothing to this device.
  bool DoReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                  std::string& guestName, std::string& score, int32_t channel) override;

 private:
  using TCardWork = std::function<void(TMifareCard& card, const std::array<TCopySectors, 2>& sectors)>;
  // Runs work on the card with the places of the channel's record; false, logged, when the
  // channel has no record or anything fails.
  bool OnCard(int32_t channel, const TCardWork& work);
  const TPcscContext& Context();
  // The card on the chosen reader; throws EPcscError when there is none.
  std::unique_ptr<TPcscCard> ConnectCard();
  // Logs the failure of a card call and drops the connection, so that the next call starts afresh.
  bool Fail(const std::string& message);

  const std::string folder_;
  const std::string readerFilter_;
  TLogFile& logFile_;
  const std::function<void(TPcscMember&)> showOptionsDialog_;
  // Before the connection, which releases through them when it goes.
  TBoundedCalls calls_{PcscCallThreads, PcscCallLimit};
  std::unique_ptr<TPcscContext> context_;
};
