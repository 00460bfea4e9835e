#pragma once
// The door lock request handler: a request asks to issue a room card, read the card on the
// encoder or erase it. The handler keeps each room's last check-in time and a journal of issued
// cards in the record store as the settings ask, calls the door lock device, logs what happened
// and answers with one XML reply.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "frame/LogFileUnit.h"
#include "frame/SysOptionUnit.h"
#include "platform/DateTimeUnit.h"
#include "service/MessageHandlerUnit.h"

class TXmlElement;

// The member handler has a reply record of the same name; this one lives in its module's
// namespace so that both can stand in one program.
namespace DoorlockMessageHandlerUnit {

// The door lock reply record; texts in the ANSI code page.
struct TResponse {
  std::string RequestID;  // never filled: the reply carries it empty
  std::string ResultCode;
  std::string ResultMessage;
  int64_t CardNo = 0;
};

// "<DoorResponse><RequestID>..</RequestID><ResultCode>..</ResultCode><ResultMessage>..
// </ResultMessage><CardNo>..</CardNo></DoorResponse>", the fields' markup escaped, CardNo in
// decimal.
std::string ResponseToXml(const TResponse& response);

}  // namespace DoorlockMessageHandlerUnit

class TDoorlockMessageHandler : public TMessageHandler {
 public:
  // The time from a whole request to its reply, whatever it waits for inside (the store, the
  // outbox, each statement, the device): half the ten seconds a PMS commonly waits for an
  // answer, and room for one full server statement (3 s) before the card.
  static constexpr std::chrono::seconds RequestDeadline{5};

  // device may be none: every card operation then fails. clock gives "now" (OperatingTime etc.).
  TDoorlockMessageHandler(TLogFile& logFile, const TSysOption& sysOption, TBaseDoorlock* device,
                          TDoorlockRecordManager& store, TClock clock = LocalNow);

  // Logs the request, then acts on the root's "type": "IssueCard", "ReadCard" or "EraseCard"
  // calls the device, logs the outcome and sends the reply; any other type sends nothing.
  // A request that is no XML, an IssueCard without children 1 to 10 or with a date-time text
  // that does not convert throws before anything is stored, issued, sent or logged further.
  // A card operation that waited for the device while the PMS closed the connection is not
  // carried out: one log line, no reply. A request that cannot get what it needs by its deadline
  // (RequestDeadline after the door had the whole request) is answered as failed, with one log
  // line saying what it waited for.
  void Handle(TConnection& connection, const std::u16string& request) override;

 private:
  // Does the operation of type, logs its outcome and sends the reply; nothing for another type.
  void Act(TConnection& connection, const TXmlElement& root, const std::string& type,
           const TStillWanted& stillWanted, TDeadline deadline);
  // Reads an IssueCard request whole, keeps the room's time and the journal as the settings
  // ask and issues the card; true when the device reports success. cardNo receives what the
  // device writes.
  bool DoIssueCard(const TXmlElement& root, int64_t& cardNo, const TStillWanted& stillWanted, TDeadline deadline);
  bool DoReadCard(int64_t& cardNo, const TStillWanted& stillWanted, TDeadline deadline);
  bool DoEraseCard(const TStillWanted& stillWanted, TDeadline deadline);
  // The operation's result; false, its line logged, when a wait inside ran into the deadline.
  bool InTime(const std::function<bool()>& operation);

  TLogFile& logFile_;
  const TSysOption& sysOption_;
  TBaseDoorlock* const device_;
  TDoorlockRecordManager& store_;
  const TClock clock_;
};
