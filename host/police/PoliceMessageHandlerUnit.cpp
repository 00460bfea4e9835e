#include "police/PoliceMessageHandlerUnit.h"

#include <memory>

#include "platform/CodePage.h"
#include "platform/DescriptorLimit.h"
#include "service/ReplyXmlUnit.h"

TPoliceMessageHandler::TPoliceMessageHandler(TLogFile& logFile, TBasePolice* device)
    : logFile_(logFile), device_(device) {}

void TPoliceMessageHandler::Handle(TConnection& connection, const std::u16string& request) {
  static const std::string received = Utf8ToAnsi(u8"收到消息: ");
  static const std::string result = Utf8ToAnsi(u8"返回结果: ");
  static const std::string unanswered = Utf8ToAnsi(u8"读卡未完成，不回复: ");

  logFile_.WriteLog(received + "\r\n" + Utf16ToAnsi(request));
  std::unique_ptr<TGuest> guest;
  try {
    guest = device_ ? device_->ReadGuest() : nullptr;
  } catch (const EOutOfDescriptors& error) {
    // The program lacked a resource: whether a card lies on the reader is not known, and the
    // empty reply would say there is none.
    logFile_.WriteLog(unanswered + error.what());
    throw;
  }
  const std::string reply = TReplyXml("PoliceResponse").Markup(guest ? GuestXml(*guest) : "").Text();
  logFile_.WriteLog(result + "\r\n" + reply);
  SendReply(connection, reply);
}
