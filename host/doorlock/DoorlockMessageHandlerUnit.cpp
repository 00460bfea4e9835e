#include "doorlock/DoorlockMessageHandlerUnit.h"

#include <utility>

#include "doorlock/RoomCardIssueUnit.h"
#include "frame/TextUnit.h"
#include "platform/BoolText.h"
#include "platform/CodePage.h"
#include "platform/XmlReader.h"
#include "service/ReplyXmlUnit.h"

using DoorlockMessageHandlerUnit::TResponse;

namespace {

// Child positions of an IssueCard request; position 0 is not read.
constexpr std::size_t RegisterIdChild = 1;
constexpr std::size_t BuildingCodeChild = 2;
constexpr std::size_t FloorCodeChild = 3;
constexpr std::size_t RoomCodeChild = 4;
constexpr std::size_t GuestNameChild = 5;
// Date and time come as separate children; DoIssueCard joins each pair with a blank before
// parsing.
constexpr std::size_t CheckInDateChild = 6;
constexpr std::size_t CheckInTimeChild = 7;
constexpr std::size_t CheckOutDateChild = 8;
constexpr std::size_t CheckOutTimeChild = 9;
constexpr std::size_t CopyFlagChild = 10;

// Sets code and message from the same flag so that they cannot disagree; the card number is left
// to the caller.
void SetResult(TResponse& response, bool succeeded, const std::string& successMessage,
               const std::string& failureMessage) {
  response.ResultCode = succeeded ? SucceededCode : FailedCode;
  response.ResultMessage = succeeded ? successMessage : failureMessage;
}

}  // namespace

std::string DoorlockMessageHandlerUnit::ResponseToXml(const TResponse& response) {
  return DoorResponseXml(response.RequestID, response.ResultCode, response.ResultMessage,
                         std::to_string(response.CardNo))
      .Text();
}

TDoorlockMessageHandler::TDoorlockMessageHandler(TLogFile& logFile, const TSysOption& sysOption,
                                                 TBaseDoorlock* device, TDoorlockRecordManager& store,
                                                 TClock clock)
    : logFile_(logFile), sysOption_(sysOption), device_(device), store_(store), clock_(std::move(clock)) {}

void TDoorlockMessageHandler::Handle(TConnection& connection, const std::u16string& request) {
  static const std::string received = Utf8ToAnsi(u8"收到消息: ");
  static const std::string acting = Utf8ToAnsi(u8"执行操作->");
  static const std::string done = Utf8ToAnsi(u8"完成一次操作");

  // Also the time the request waited for a handler thread counts.
  const TDeadline deadline = connection.RequestWhole() + RequestDeadline;
  const std::string requestText = Utf16ToAnsi(request);
  logFile_.WriteLog(received + "\r\n" + requestText);

  const TXmlDocument document =
      ReadRequestPart("the request is not XML", [&] { return TXmlDocument(requestText); });
  const TXmlElement& root = document.Root();
  const std::string type = TrimText(root.Attribute("type"));
  logFile_.WriteLog(acting);
  const TStillWanted stillWanted = [&connection] { return !connection.PeerClosed(); };

  try {
    Act(connection, root, type, stillWanted, deadline);
  } catch (const ERequestAbandoned& abandoned) {
    logFile_.WriteLog(abandoned.what());
    return;
  }
  logFile_.WriteLog(done);
}

void TDoorlockMessageHandler::Act(TConnection& connection, const TXmlElement& root, const std::string& type,
                                  const TStillWanted& stillWanted, TDeadline deadline) {
  static const std::string room = Utf8ToAnsi(u8"房间(");
  static const std::string issued = Utf8ToAnsi(u8"发卡成功");
  static const std::string notIssued = Utf8ToAnsi(u8"发卡失败");
  static const std::string read = Utf8ToAnsi(u8"读卡成功");
  static const std::string readCardNo = Utf8ToAnsi(u8"读卡成功，卡号为：");
  static const std::string notRead = Utf8ToAnsi(u8"读卡失败");
  static const std::string erased = Utf8ToAnsi(u8"注销卡成功");
  static const std::string notErased = Utf8ToAnsi(u8"注销卡失败");
  // The erase replies end with one blank; their log lines do not.
  static const std::string erasedReply = erased + " ";
  static const std::string notErasedReply = notErased + " ";

  TResponse response;
  if (type == "IssueCard") {
    int64_t cardNo = 0;
    const bool succeeded = InTime([&] { return DoIssueCard(root, cardNo, stillWanted, deadline); });
    response.CardNo = cardNo;
    SetResult(response, succeeded, issued, notIssued);
    logFile_.WriteLog(room + root.ChildText(RoomCodeChild) + ")" + (succeeded ? issued : notIssued));
    SendReply(connection, DoorlockMessageHandlerUnit::ResponseToXml(response));
  } else if (type == "ReadCard") {
    int64_t cardNo = 0;
    const bool succeeded = InTime([&] { return DoReadCard(cardNo, stillWanted, deadline); });
    if (succeeded) response.CardNo = cardNo;
    SetResult(response, succeeded, read, notRead);
    logFile_.WriteLog(succeeded ? readCardNo + std::to_string(cardNo) : notRead);
    SendReply(connection, DoorlockMessageHandlerUnit::ResponseToXml(response));
  } else if (type == "EraseCard") {
    const bool succeeded = InTime([&] { return DoEraseCard(stillWanted, deadline); });
    SetResult(response, succeeded, erasedReply, notErasedReply);
    logFile_.WriteLog(succeeded ? erased : notErased);
    SendReply(connection, DoorlockMessageHandlerUnit::ResponseToXml(response));
  }
}

bool TDoorlockMessageHandler::InTime(const std::function<bool()>& operation) {
  try {
    return operation();
  } catch (const ERequestOverdue& overdue) {
    logFile_.WriteLog(overdue.what());
    return false;
  }
}

bool TDoorlockMessageHandler::DoIssueCard(const TXmlElement& root, int64_t& cardNo, const TStillWanted& stillWanted,
                                          TDeadline deadline) {
  // Every child is read and every text converted before anything is stored or issued, so that
  // a request that cannot be read changes nothing.
  // Each part that cannot be read is named in the log line of why (the request service's).
  const auto text = [&root](std::size_t position, const char* part) {
    return ReadRequestPart("IssueCard child " + std::to_string(position) + " (" + part + ")",
                           [&] { return root.ChildText(position); });
  };
  // A date and a time child, moved by the delay minutes.
  const auto time = [&](std::size_t datePosition, const char* part, int64_t minutes) {
    const std::string written = text(datePosition, part) + " " + text(datePosition + 1, part);
    return ReadRequestPart("IssueCard children " + std::to_string(datePosition) + " and " +
                               std::to_string(datePosition + 1) + " (" + part + ")",
                           [&] { return IncMinutes(StrToDateTime(written, clock_()), minutes); });
  };
  TRoomCardIssue issue;
  issue.RegisterId = text(RegisterIdChild, "RegisterId");
  issue.BuildingCode = text(BuildingCodeChild, "BuildingCode");
  issue.FloorCode = text(FloorCodeChild, "FloorCode");
  issue.RoomCode = text(RoomCodeChild, "RoomCode");
  issue.GuestName = text(GuestNameChild, "GuestName");
  issue.CheckInTime = time(CheckInDateChild, "check-in date and time", -int64_t{sysOption_.DelayMinutes});
  issue.CheckOutTime = time(CheckOutDateChild, "check-out date and time", int64_t{sysOption_.DelayMinutes2});
  const std::string copyFlag = text(CopyFlagChild, "IsCopy");
  issue.IsCopy = ReadRequestPart("IssueCard child " + std::to_string(CopyFlagChild) + " (IsCopy)",
                                 [&] { return TextToBool(copyFlag); });
  return IssueRoomCard(issue, device_, store_, sysOption_, clock_, cardNo, stillWanted, deadline);
}

bool TDoorlockMessageHandler::DoReadCard(int64_t& cardNo, const TStillWanted& stillWanted, TDeadline deadline) {
  return device_ != nullptr && device_->ReadCard(cardNo, stillWanted, deadline);
}

bool TDoorlockMessageHandler::DoEraseCard(const TStillWanted& stillWanted, TDeadline deadline) {
  return device_ != nullptr && device_->EraseCard(stillWanted, deadline);
}
