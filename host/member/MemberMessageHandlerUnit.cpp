#include "member/MemberMessageHandlerUnit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "common/WholeNumber.h"
#include "frame/TextUnit.h"
#include "platform/CodePage.h"
#include "platform/XmlReader.h"
#include "service/ReplyXmlUnit.h"

using MemberMessageHandlerUnit::TResponse;

namespace {

// Position of the card channel for each request type.
constexpr std::size_t WriteChannelChild = 5;
constexpr std::size_t ReadChannelChild = 2;
// The channel when the request names none, or names one that is not an integer.
constexpr int32_t NoChannel = -1;

// A 32-bit decimal integer, optionally signed, with blanks and control characters allowed
// around it (an element's text keeps the white space of a pretty-printed request); none for
// anything else.
std::optional<int32_t> ParseInteger(std::string_view rawText) {
  const std::string text = TrimText(rawText);
  std::string_view digits = text;
  // A minus sign is taken below, a plus sign only here; one sign at most.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return std::nullopt;
  }
  return ParseWholeNumber<int32_t>(digits);
}

int32_t ParseChannel(const TXmlElement& root, std::size_t position) {
  if (root.ChildCount() <= position) return NoChannel;
  return ParseInteger(root.ChildRawText(position)).value_or(NoChannel);
}

// The position of the card password in a write request.
constexpr std::size_t WritePasswordChild = 2;
constexpr std::string_view MaskedPassword = "******";

// The request as the log keeps it: a write request's card password written as "******".
// A text the parser does not place exactly stays out of the log whole.
std::string LoggedRequest(const std::string& requestText, const TXmlElement& root) {
  if (TrimText(root.Attribute("type")) != "WriteMemberCard" || root.ChildCount() <= WritePasswordChild)
    return requestText;
  const std::optional<std::size_t> offset = root.ChildRawTextOffset(WritePasswordChild);
  if (!offset) return requestText;
  const std::string password = root.ChildRawText(WritePasswordChild);
  if (requestText.compare(*offset, password.size(), password) != 0) return std::string(MaskedPassword);
  return requestText.substr(0, *offset) + std::string(MaskedPassword) + requestText.substr(*offset + password.size());
}

// Only the ASCII letters and digits, in order: a card number reaches the PMS without the
// separators, blanks or other characters a device may put into it.
std::string CleanCardNo(std::string_view cardNo) {
  std::string cleaned;
  // Walked by character, so that a trail byte of a Chinese character is never kept as a letter.
  for (const char16_t c : AnsiToUtf16(cardNo))
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
      cleaned.push_back(static_cast<char>(c));
  return cleaned;
}

}  // namespace

std::string MemberMessageHandlerUnit::ResponseToXml(const TResponse& response) {
  return DoorResponseXml(response.RequestID, response.ResultCode, response.ResultMessage, response.CardNo)
      .Element("ExpireDate", response.ExpireDate)
      .Element("GuestName", response.GuestName)
      .Element("Score", response.Score)
      .Element("Password", response.Password)
      .Text();
}

TMemberMessageHandler::TMemberMessageHandler(TLogFile& logFile, TBaseMember* device)
    : logFile_(logFile), device_(device) {}

void TMemberMessageHandler::Handle(TConnection& connection, const std::u16string& request) {
  static const std::string received = Utf8ToAnsi(u8"收到消息: ");
  static const std::string written = Utf8ToAnsi(u8"写卡成功");
  static const std::string writtenLog = Utf8ToAnsi(u8"写卡成功,卡号为:");
  static const std::string notWritten = Utf8ToAnsi(u8"写卡失败");
  static const std::string notWrittenLog = Utf8ToAnsi(u8"写卡失败,卡号为:");
  static const std::string read = Utf8ToAnsi(u8"读卡成功");
  static const std::string readLog = Utf8ToAnsi(u8"读卡成功，卡号为：");
  static const std::string notRead = Utf8ToAnsi(u8"读卡失败");

  const std::string requestText = Utf16ToAnsi(request);
  std::unique_ptr<const TXmlDocument> document;
  try {
    document = std::make_unique<const TXmlDocument>(requestText);
  } catch (const EXmlError& error) {
    // Abandoned after the received entry, as any request that does not parse.
    logFile_.WriteLog(received + "\r\n" + requestText);
    throw EUnreadableRequest(std::string("the request is not XML: ") + error.what());
  }
  const TXmlElement& root = document->Root();
  logFile_.WriteLog(received + "\r\n" + LoggedRequest(requestText, root));

  const std::string type = TrimText(root.Attribute("type"));
  TResponse response;
  // A device call that waited while the PMS went away is not made: one log line, no reply.
  const TStillWanted stillWanted = [&connection] { return !connection.PeerClosed(); };
  try {
    if (type == "WriteMemberCard") {
      // Child 0 is not used; a request without child 4 is incomplete and throws here.
      // A missing child is named in the log line of why (the request service's).
      const auto text = [&root](std::size_t position, const char* part) {
        return ReadRequestPart("WriteMemberCard child " + std::to_string(position) + " (" + part + ")",
                               [&] { return root.ChildText(position); });
      };
      const std::string cardNo = text(1, "CardNo");
      const std::string value2 = text(2, "Value2, the password");
      const std::string value3 = text(3, "Value3, the expiry date");
      const std::string value4 = text(4, "Value4, the guest name");
      const int32_t channel = ParseChannel(root, WriteChannelChild);

      const bool ok = device_ && device_->WriteCard(cardNo, value2, value3, value4, channel, stillWanted);
      response.ResultCode = ok ? SucceededCode : FailedCode;
      response.ResultMessage = ok ? written : notWritten;
      response.CardNo = cardNo;
      logFile_.WriteLog((ok ? writtenLog : notWrittenLog) + cardNo);
    } else if (type == "ReadMemberCard") {
      const std::optional<int32_t> flag = ReadRequestPart("ReadMemberCard child 1 (RequestFlag)", [&] {
        const std::string flagText = root.ChildRawText(1);
        const std::optional<int32_t> value = ParseInteger(flagText);
        if (!value) throw std::invalid_argument("'" + flagText + "' is not a valid integer value");
        return value;
      });
      const int32_t channel = ParseChannel(root, ReadChannelChild);

      std::string cardNo, password, expireDate, guestName, score;
      const bool ok = device_ && device_->ReadCard(*flag == 1, cardNo, password, expireDate, guestName, score,
                                                   channel, stillWanted);
      if (ok) {
        response.ResultCode = SucceededCode;
        response.ResultMessage = read;
        response.CardNo = CleanCardNo(cardNo);
        response.Password = password;
        response.ExpireDate = expireDate;
        response.GuestName = guestName;
        response.Score = score;
        logFile_.WriteLog(readLog + response.CardNo);
      } else {
        // The device's out-values are not used after a failed read.
        response.ResultCode = FailedCode;
        response.ResultMessage = notRead;
        logFile_.WriteLog(notRead);
      }
    } else {
      return;
    }
    SendReply(connection, ResponseToXml(response));
  } catch (const ERequestAbandoned& abandoned) {
    logFile_.WriteLog(abandoned.what());
  }
}
