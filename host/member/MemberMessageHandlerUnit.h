#pragma once
// The member request handler: a request asks to write a member card or to read one; the
// handler calls the member device, logs what happened and answers with one XML reply.
#include <string>

#include "frame/LogFileUnit.h"
#include "member/BaseMemberUnit.h"
#include "service/MessageHandlerUnit.h"

// The door lock handler has a reply record of the same name; this one lives in its module's
// namespace so that both can stand in one program.
namespace MemberMessageHandlerUnit {

// The member reply record; every field is text in the ANSI code page, empty unless set.
struct TResponse {
  std::string RequestID;  // never filled: the reply carries it empty
  std::string ResultCode;
  std::string ResultMessage;
  std::string CardNo;
  std::string Password;
  std::string ExpireDate;
  std::string GuestName;
  std::string Score;
};

// The reply text: the fields, markup escaped, inside "DoorResponse", Password last.
std::string ResponseToXml(const TResponse& response);

}  // namespace MemberMessageHandlerUnit

class TMemberMessageHandler : public TMessageHandler {
 public:
  // device: the member device, or none (every write and read then fails).
  TMemberMessageHandler(TLogFile& logFile, TBaseMember* device);

  // Logs the request, then acts on the root's "type": "WriteMemberCard" or "ReadMemberCard"
  // calls the device, logs the outcome and sends the reply; any other type sends nothing.
  // A request that cannot be served (not XML, too few children, a read flag that is not an
  // integer) throws before anything else is logged or sent.
  void Handle(TConnection& connection, const std::u16string& request) override;

 private:
  TLogFile& logFile_;
  TBaseMember* const device_;
};
