/*
 * Answers a request with a card read: the request text is only logged, and the reply is logged
 * before it is sent.
 */
#include "police/PoliceMessageHandlerUnit.h"

#include <memory>

#include "platform/CodePage.h"
#include "service/ReplyXmlUnit.h"

TPoliceMessageHandler::TPoliceMessageHandler(TLogFile& logFile, TBasePolice* device)
    : logFile_(logFile), device_(device) {}

void TPoliceMessageHandler::Handle(TConnection& connection, const std::u16string& request) {
  static const std::string received = Utf8ToAnsi(u8"收到消息: ");
  static const std::string result = Utf8ToAnsi(u8"返回结果: ");

  logFile_.WriteLog(received + "\r\n" + Utf16ToAnsi(request));
  const std::unique_ptr<TGuest> guest = device_ ? device_->ReadGuest() : nullptr;
  // Markup rather than Element, because escaping the finished guest XML again would turn its tags
  // into plain text. No guest leaves the root element empty.
  const std::string reply = TReplyXml("PoliceResponse").Markup(guest ? GuestXml(*guest) : "").Text();
  logFile_.WriteLog(result + "\r\n" + reply);
  SendReply(connection, reply);
}
