#include "doorlock/DoorlockMessageHandlerUnit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FakeConnection.h"
#include "StoreTestSupport.h"
#include "TempFolder.h"
#include "ThreadWait.h"
#include "platform/CodePage.h"
#ifdef _WIN32
#include "common/Gb18030CodePageWindows.h"
#endif

namespace {

// The handler's "now"; the log stamps every entry with the same time.
const TDateTimeParts Now{2024, 6, 15, 10, 20, 30, 0};
const std::string Stamp = "2024-06-15 10:20:30 ";

std::string Ansi(std::u8string_view text) { return Utf8ToAnsi(text); }
// A UTF-8 source literal as bytes, as the record store keeps its texts.
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

struct TIssueCall {
  std::string RegisterId, BuildingCode, FloorCode, RoomCode, GuestName;
  double CheckInTime, CheckInTime2, CheckOutTime, CheckOutTime2;
  bool IsCopy;
  int64_t CardNoOnEntry;
};

// A door lock device that answers as a test tells it, keeps the arguments of every call and
// logs one line when called, so that the log shows what happened before and after it.
class TScriptedDoorlock : public TBaseDoorlock {
 public:
  explicit TScriptedDoorlock(TLogFile& log) : log_(log) {}
  using TBaseDoorlock::ObserveWaitsForDevice;

  bool Result = true;
  std::optional<int64_t> CardNoToWrite;
  bool Throws = false;

  std::vector<TIssueCall> Issues;
  std::vector<int64_t> ReadsCardNoOnEntry;
  int Erases = 0;
  // Runs inside Beep, with the device's lock held: stands for a dialog that uses the device.
  std::function<void()> WhileBeeping;

 protected:
  void DoBeep() override {
    if (WhileBeeping) WhileBeeping();
  }
  bool DoIssueCard(const std::string& registerId, const std::string& buildingCode, const std::string& floorCode,
                   const std::string& roomCode, const std::string& guestName, double checkInTime,
                   double checkInTime2, double checkOutTime, double checkOutTime2, bool isCopy,
                   int64_t& cardNo) override {
    Issues.push_back({registerId, buildingCode, floorCode, roomCode, guestName, checkInTime, checkInTime2,
                      checkOutTime, checkOutTime2, isCopy, cardNo});
    return Answer(cardNo);
  }
  bool DoReadCard(int64_t& cardNo) override {
    ReadsCardNoOnEntry.push_back(cardNo);
    return Answer(cardNo);
  }
  bool DoEraseCard() override {
    ++Erases;
    int64_t unused = 0;
    return Answer(unused);
  }

 private:
  bool Answer(int64_t& cardNo) {
    log_.WriteLog("device");
    if (Throws) throw std::runtime_error("encoder gone");
    if (CardNoToWrite) cardNo = *CardNoToWrite;
    return Result;
  }

  TLogFile& log_;
};

// The texts of an IssueCard request, UTF-8 as a PMS sends them, written into the XML as they
// stand.
struct TIssueFields {
  std::string RegisterId = "R0001";
  std::string BuildingCode = "A";
  std::string FloorCode = "03";
  std::string RoomCode = "0301";
  std::string GuestName = Utf8(u8"张三");
  std::string CheckInDate = "2024-05-03";
  std::string CheckInTime = "14:30";
  std::string CheckOutDate = "2024-05-05";
  std::string CheckOutTime = "12:00";
  std::string CopyFlag = "0";
};

std::string IssueXml(const TIssueFields& f, const std::string& type = "IssueCard") {
  return "<DoorRequest type=\"" + type + "\"><RequestID>9</RequestID><RegisterId>" + f.RegisterId +
         "</RegisterId><BuildingCode>" + f.BuildingCode + "</BuildingCode><FloorCode>" + f.FloorCode +
         "</FloorCode><RoomCode>" + f.RoomCode + "</RoomCode><GuestName>" + f.GuestName +
         "</GuestName><CheckInDate>" + f.CheckInDate + "</CheckInDate><CheckInTime>" + f.CheckInTime +
         "</CheckInTime><CheckOutDate>" + f.CheckOutDate + "</CheckOutDate><CheckOutTime>" + f.CheckOutTime +
         "</CheckOutTime><IsCopy>" + f.CopyFlag + "</IsCopy></DoorRequest>";
}

// The first log entry: the request, converted to the code page.
std::string RequestLine(const std::string& requestUtf8) {
  return Ansi(u8"收到消息: ") + "\r\n" + Utf8ToAnsi(std::string_view(requestUtf8));
}
const std::string Acting = Ansi(u8"执行操作->");
const std::string Done = Ansi(u8"完成一次操作");

std::string IssueLine(const std::string& roomCode, bool succeeded) {
  return Ansi(u8"房间(") + roomCode + ")" + Ansi(succeeded ? u8"发卡成功" : u8"发卡失败");
}

std::string Reply(const std::string& code, std::u8string_view message, int64_t cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code + "</ResultCode><ResultMessage>" +
         Utf8(message) + "</ResultMessage><CardNo>" + std::to_string(cardNo) + "</CardNo></DoorResponse>" +
         std::string(1, '\0');
}

class DoorlockMessageHandler : public testing::Test {
 protected:
  DoorlockMessageHandler()
      : log_((folder_ / "20240615.LOG").string(), [] { return Now; }),
        sysOption_((folder_ / "Option.ini").string()),
        store_(log_),
        device_(log_) {}

  void SetUp() override {
    ApplyProcessTextFormats();
    CopyEmptyClientDb(folder_);
    store_.Connect(folder_.Folder());
  }

  void Handle(const std::string& requestUtf8, TBaseDoorlock* device) {
    TDoorlockMessageHandler handler(log_, sysOption_, device, store_, [] { return Now; });
    handler.Handle(connection_, Utf8ToUtf16(requestUtf8));
  }
  void Handle(const std::string& requestUtf8) { Handle(requestUtf8, &device_); }

  // The log as written, one entry per message.
  std::string Log() const { return ReadFileBytes(folder_ / "20240615.LOG"); }
  static std::string Entries(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) text += Stamp + message + "\r\n";
    return text;
  }

  TRows Rooms() { return TSecondConnection(folder_ / "Client.mdb").Rows("select RoomNo, LastCheckInTime from T_Room"); }
  TRows Records() {
    return TSecondConnection(folder_ / "Client.mdb")
        .Rows("select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, "
              "GuestName, OpratingTime from T_IssueCardRecord");
  }
  void AddStoredRoom(const std::string& roomNo, const std::string& time) {
    TSecondConnection(folder_ / "Client.mdb")
        .Execute("insert into T_Room(RoomNo, LastCheckInTime) values('" + roomNo + "', '" + time + "')");
  }

  TTempFolder folder_;
  TLogFile log_;
  TSysOption sysOption_;
  TDoorlockRecordManager store_;
  TScriptedDoorlock device_;
  TFakeConnection connection_;
};

const double RequestedCheckIn = At(2024, 5, 3, 14, 30);
const double RequestedCheckOut = At(2024, 5, 5, 12, 0);
const double NowValue = At(2024, 6, 15, 10, 20, 30);

// ---- card issue: the settings, the copy flag, a stored room and the device's result ----

enum class TLct { RequestedCheckIn, NowLessDelay, StoredTime };

struct TIssueCase {
  const char* Name;
  bool UseNativeDoorlockDb;
  bool SaveDoorlockRecord;
  bool IsCopy;
  bool RoomStored;  // T_Room holds A030301 at 2024-01-02 08:00 before the request
  bool DeviceSucceeds;
  TLct Lct;
  // Where "新建房间" stands in the log: none, before the device call, after it.
  enum { NoNewRoom, NewRoomBeforeDevice, NewRoomAfterDevice } NewRoomLine;
  bool RoomMovesToLct;
};

const TIssueCase IssueCases[] = {
    {"NativeOffSaveOff", false, false, false, false, true, TLct::RequestedCheckIn, TIssueCase::NoNewRoom, false},
    {"NativeOffSaveOn", false, true, false, false, true, TLct::RequestedCheckIn, TIssueCase::NoNewRoom, false},
    {"NativeOffCopyFails", false, true, true, true, false, TLct::RequestedCheckIn, TIssueCase::NoNewRoom, false},
    {"NativeOnNewCardAddsTheRoom", true, false, false, false, true, TLct::NowLessDelay,
     TIssueCase::NewRoomAfterDevice, true},
    {"NativeOnNewCardMovesTheStoredTime", true, true, false, true, true, TLct::NowLessDelay, TIssueCase::NoNewRoom,
     true},
    {"NativeOnFailedNewCardLeavesTheRoom", true, true, false, true, false, TLct::NowLessDelay,
     TIssueCase::NoNewRoom, false},
    {"NativeOnCopyTakesTheStoredTime", true, true, true, true, true, TLct::StoredTime, TIssueCase::NoNewRoom, false},
    {"NativeOnCopyOfANewRoomAddsItFirst", true, false, true, false, true, TLct::NowLessDelay,
     TIssueCase::NewRoomBeforeDevice, true},
    {"NativeOnFailedCopyOfANewRoomStillAddsIt", true, true, true, false, false, TLct::NowLessDelay,
     TIssueCase::NewRoomBeforeDevice, true},
};

class DoorlockIssueCard : public DoorlockMessageHandler, public testing::WithParamInterface<TIssueCase> {};

TEST_P(DoorlockIssueCard, FollowsTheSettings) {
  const TIssueCase& c = GetParam();
  sysOption_.UseNativeDoorlockDb = c.UseNativeDoorlockDb;
  sysOption_.SaveDoorlockRecord = c.SaveDoorlockRecord;
  sysOption_.DelayMinutes = 10;
  sysOption_.DelayMinutes2 = 30;
  if (c.RoomStored) AddStoredRoom("A030301", "2024-01-02 08:00:00.000");
  device_.Result = c.DeviceSucceeds;
  device_.CardNoToWrite = 4711;
  TIssueFields fields;
  fields.CopyFlag = c.IsCopy ? "1" : "0";

  Handle(IssueXml(fields));

  const double checkIn = IncMinutes(RequestedCheckIn, -10);
  const double checkOut = IncMinutes(RequestedCheckOut, 30);
  const double nowLessDelay = IncMinutes(NowValue, -10);
  const double lct = c.Lct == TLct::RequestedCheckIn ? checkIn
                     : c.Lct == TLct::NowLessDelay   ? nowLessDelay
                                                     : At(2024, 1, 2, 8);

  ASSERT_EQ(device_.Issues.size(), 1u);
  const TIssueCall& call = device_.Issues[0];
  EXPECT_EQ(call.RegisterId, "R0001");
  EXPECT_EQ(call.BuildingCode, "A");
  EXPECT_EQ(call.FloorCode, "03");
  EXPECT_EQ(call.RoomCode, "0301");
  EXPECT_EQ(call.GuestName, Ansi(u8"张三"));
  EXPECT_EQ(call.CheckInTime, lct);
  EXPECT_EQ(call.CheckInTime2, lct);
  EXPECT_EQ(call.CheckOutTime, checkOut);
  EXPECT_EQ(call.CheckOutTime2, checkOut);
  EXPECT_EQ(call.IsCopy, c.IsCopy);
  EXPECT_EQ(call.CardNoOnEntry, 0);

  EXPECT_EQ(connection_.Written, c.DeviceSucceeds ? Reply("200", u8"发卡成功", 4711) : Reply("500", u8"发卡失败", 4711));

  std::vector<std::string> expectedLog{RequestLine(IssueXml(fields)), Acting};
  if (c.NewRoomLine == TIssueCase::NewRoomBeforeDevice) expectedLog.push_back(NewRoom + "A030301");
  expectedLog.push_back("device");
  if (c.NewRoomLine == TIssueCase::NewRoomAfterDevice) expectedLog.push_back(NewRoom + "A030301");
  expectedLog.push_back(IssueLine("0301", c.DeviceSucceeds));
  expectedLog.push_back(Done);
  EXPECT_EQ(Log(), Entries(expectedLog));

  if (c.RoomMovesToLct)
    EXPECT_EQ(Rooms(), (TRows{{"A030301", FormatStoredDateTime(lct)}}));
  else if (c.RoomStored)
    EXPECT_EQ(Rooms(), (TRows{{"A030301", "2024-01-02 08:00:00.000"}}));
  else
    EXPECT_EQ(Rooms(), TRows{});

  if (c.SaveDoorlockRecord)
    EXPECT_EQ(Records(), (TRows{{"R0001", "4711", "A030301", "1", FormatStoredDateTime(lct), FormatStoredDateTime(checkIn), FormatStoredDateTime(checkOut),
                                 c.IsCopy ? "1" : "0", Utf8(u8"张三"), "2024-06-15 10:20:30.000"}}));
  else
    EXPECT_EQ(Records(), TRows{});
}

INSTANTIATE_TEST_SUITE_P(Settings, DoorlockIssueCard, testing::ValuesIn(IssueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the times handed to the device ----

struct TDelayCase {
  const char* Name;
  int32_t DelayMinutes;
  int32_t DelayMinutes2;
  const char* CheckInTime;
  double ExpectedCheckIn;
  double ExpectedCheckOut;
};

const TDelayCase DelayCases[] = {
    {"NoDelay", 0, 0, "14:30", At(2024, 5, 3, 14, 30), At(2024, 5, 5, 12)},
    {"TenMinutesEarlier", 10, 0, "14:30", At(2024, 5, 3, 14, 20), At(2024, 5, 5, 12)},
    {"NegativeDelaysMoveTheOtherWay", -15, -45, "14:30", At(2024, 5, 3, 14, 45), At(2024, 5, 5, 11, 15)},
    {"AcrossMidnight", 60, 720, "00:30", At(2024, 5, 2, 23, 30), At(2024, 5, 6, 0, 0)},
    {"EmptyTimeIsMidnight", 0, 0, "", At(2024, 5, 3), At(2024, 5, 5, 12)},
    {"SecondsAndMilliseconds", 1, 0, "14:30:15.500", At(2024, 5, 3, 14, 29, 15) + 500.0 / 86400000, At(2024, 5, 5, 12)},
};

class DoorlockIssueTimes : public DoorlockMessageHandler, public testing::WithParamInterface<TDelayCase> {};

TEST_P(DoorlockIssueTimes, DelaysAreAddedAsWholeMinutes) {
  const TDelayCase& c = GetParam();
  sysOption_.DelayMinutes = c.DelayMinutes;
  sysOption_.DelayMinutes2 = c.DelayMinutes2;
  TIssueFields fields;
  fields.CheckInTime = c.CheckInTime;

  Handle(IssueXml(fields));

  ASSERT_EQ(device_.Issues.size(), 1u);
  // The same arithmetic as the host's: (t x 1440 + n) / 1440, to the last bit.
  const double requested = StrToDateTime("2024-05-03 " + std::string(c.CheckInTime));
  EXPECT_EQ(device_.Issues[0].CheckInTime, IncMinutes(requested, -int64_t{c.DelayMinutes}));
  EXPECT_EQ(device_.Issues[0].CheckOutTime, IncMinutes(RequestedCheckOut, c.DelayMinutes2));
  // And what that means on the calendar, to the millisecond.
  EXPECT_NEAR(device_.Issues[0].CheckInTime, c.ExpectedCheckIn, 0.5 / 86400000);
  EXPECT_NEAR(device_.Issues[0].CheckOutTime, c.ExpectedCheckOut, 0.5 / 86400000);
}

INSTANTIATE_TEST_SUITE_P(Delays, DoorlockIssueTimes, testing::ValuesIn(DelayCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the copy flag ----

struct TCopyFlagCase {
  const char* Name;
  const char* Text;
  bool IsCopy;
};

const TCopyFlagCase CopyFlagCases[] = {
    {"One", "1", true},    {"True", "true", true}, {"TrueInCapitals", "TRUE", true}, {"Two", "2", true},
    {"Zero", "0", false},  {"Yes", "yes", false},  {"Empty", "", false},             {"False", "False", false},
};

class DoorlockCopyFlag : public DoorlockMessageHandler, public testing::WithParamInterface<TCopyFlagCase> {};

TEST_P(DoorlockCopyFlag, IsReadAsABooleanText) {
  TIssueFields fields;
  fields.CopyFlag = GetParam().Text;

  Handle(IssueXml(fields));

  ASSERT_EQ(device_.Issues.size(), 1u);
  EXPECT_EQ(device_.Issues[0].IsCopy, GetParam().IsCopy);
}

INSTANTIATE_TEST_SUITE_P(Texts, DoorlockCopyFlag, testing::ValuesIn(CopyFlagCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- read and erase ----

struct TCardCase {
  const char* Name;
  const char* Type;
  bool DeviceSucceeds;
  std::optional<int64_t> CardNoToWrite;
  std::string ExpectedReply;
  std::string ExpectedLine;
};

const TCardCase CardCases[] = {
    {"ReadCard", "ReadCard", true, 123456789012, Reply("200", u8"读卡成功", 123456789012),
     Ansi(u8"读卡成功，卡号为：123456789012")},
    {"ReadNegativeCardNo", "ReadCard", true, -42, Reply("200", u8"读卡成功", -42), Ansi(u8"读卡成功，卡号为：-42")},
    {"ReadCardThatLeavesTheNumber", "ReadCard", true, std::nullopt, Reply("200", u8"读卡成功", 0),
     Ansi(u8"读卡成功，卡号为：0")},
    {"FailedReadAnswersZero", "ReadCard", false, 99, Reply("500", u8"读卡失败", 0), Ansi(u8"读卡失败")},
    {"EraseCard", "EraseCard", true, std::nullopt, Reply("200", u8"注销卡成功 ", 0), Ansi(u8"注销卡成功")},
    {"FailedErase", "EraseCard", false, std::nullopt, Reply("500", u8"注销卡失败 ", 0), Ansi(u8"注销卡失败")},
};

class DoorlockCardOperation : public DoorlockMessageHandler, public testing::WithParamInterface<TCardCase> {};

TEST_P(DoorlockCardOperation, RepliesAndLogs) {
  const TCardCase& c = GetParam();
  device_.Result = c.DeviceSucceeds;
  device_.CardNoToWrite = c.CardNoToWrite;
  const std::string request = "<DoorRequest type=\"" + std::string(c.Type) + "\"/>";

  Handle(request);

  EXPECT_EQ(connection_.Written, c.ExpectedReply);
  EXPECT_EQ(Log(), Entries({RequestLine(request), Acting, "device", c.ExpectedLine, Done}));
  if (std::string(c.Type) == "ReadCard")
    EXPECT_EQ(device_.ReadsCardNoOnEntry, std::vector<int64_t>{0});
  else
    EXPECT_EQ(device_.Erases, 1);
  EXPECT_TRUE(device_.Issues.empty());
  EXPECT_EQ(Rooms(), TRows{});
  EXPECT_EQ(Records(), TRows{});
}

INSTANTIATE_TEST_SUITE_P(Operations, DoorlockCardOperation, testing::ValuesIn(CardCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- no device ----

struct TNoDeviceCase {
  const char* Type;
  std::string ExpectedReply;
  std::string ExpectedLine;
};

TEST_F(DoorlockMessageHandler, WithoutADeviceEveryOperationFails) {
  const TNoDeviceCase cases[] = {
      {"ReadCard", Reply("500", u8"读卡失败", 0), Ansi(u8"读卡失败")},
      {"EraseCard", Reply("500", u8"注销卡失败 ", 0), Ansi(u8"注销卡失败")},
  };
  for (const TNoDeviceCase& c : cases) {
    TFakeConnection connection;
    TDoorlockMessageHandler handler(log_, sysOption_, nullptr, store_, [] { return Now; });
    handler.Handle(connection, Utf8ToUtf16("<R type=\"" + std::string(c.Type) + "\"/>"));
    EXPECT_EQ(connection.Written, c.ExpectedReply) << c.Type;
    EXPECT_NE(Log().find(Entries({Acting, c.ExpectedLine, Done})), std::string::npos) << c.Type;
  }
}

TEST_F(DoorlockMessageHandler, WithoutADeviceAnIssueStillKeepsTheRoomAndTheRecord) {
  sysOption_.UseNativeDoorlockDb = true;
  sysOption_.SaveDoorlockRecord = true;
  TIssueFields fields;
  fields.CopyFlag = "1";

  Handle(IssueXml(fields), nullptr);

  EXPECT_EQ(connection_.Written, Reply("500", u8"发卡失败", 0));
  EXPECT_EQ(Log(), Entries({RequestLine(IssueXml(fields)), Acting, NewRoom + "A030301", IssueLine("0301", false), Done}));
  EXPECT_EQ(Rooms(), (TRows{{"A030301", "2024-06-15 10:20:30.000"}}));
  const TRows records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][1], "0");
  EXPECT_EQ(records[0][7], "1");
}

TEST_F(DoorlockMessageHandler, WithoutADeviceANewCardLeavesTheRoomAlone) {
  sysOption_.UseNativeDoorlockDb = true;

  Handle(IssueXml(TIssueFields{}), nullptr);

  EXPECT_EQ(connection_.Written, Reply("500", u8"发卡失败", 0));
  EXPECT_EQ(Rooms(), TRows{});
}

// ---- requests that are not served ----

struct TUnservedCase {
  const char* Name;
  std::string Request;
};

// These parse: the log shows the request, the operation line and the end line, and no reply is sent.
const TUnservedCase UnservedCases[] = {
    {"TypeInOtherCase", IssueXml(TIssueFields{}, "issuecard")},
    {"ReadCardInCapitals", "<R type=\"READCARD\"/>"},
    {"UnknownType", "<R type=\"FormatCard\"/>"},
    {"EmptyType", "<R type=\"\"/>"},
    {"NoTypeAttribute", "<R><A/></R>"},
    {"TypeOnAChildOnly", "<R><A type=\"ReadCard\"/></R>"},
};

class DoorlockUnserved : public DoorlockMessageHandler, public testing::WithParamInterface<TUnservedCase> {};

TEST_P(DoorlockUnserved, GetsNoReply) {
  Handle(GetParam().Request);

  EXPECT_EQ(connection_.Written, "");
  EXPECT_EQ(Log(), Entries({RequestLine(GetParam().Request), Acting, Done}));
  EXPECT_TRUE(device_.Issues.empty());
  EXPECT_TRUE(device_.ReadsCardNoOnEntry.empty());
  EXPECT_EQ(device_.Erases, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, DoorlockUnserved, testing::ValuesIn(UnservedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

std::string WithoutLastChild(std::string xml) {
  const std::size_t copyFlag = xml.find("<IsCopy>");
  return xml.erase(copyFlag, xml.find("</DoorRequest>") - copyFlag);
}

TIssueFields WithCheckIn(std::string date, std::string time) {
  TIssueFields fields;
  fields.CheckInDate = std::move(date);
  fields.CheckInTime = std::move(time);
  return fields;
}

TIssueFields WithCheckOutTime(std::string time) {
  TIssueFields fields;
  fields.CheckOutTime = std::move(time);
  return fields;
}

struct TRefusedCase {
  const char* Name;
  std::string Request;
  bool Parses;  // the operation line is logged only for a request that parses
};

// These end the handling with an error: nothing is stored, issued or sent.
const TRefusedCase RefusedCases[] = {
    {"NotXml", "IssueCard", false},
    {"Empty", "", false},
    {"MissingCloseTag", "<R type=\"ReadCard\">", false},
    {"WrongCloseTag", "<R type=\"ReadCard\"></Q>", false},
    {"TenChildren", WithoutLastChild(IssueXml(TIssueFields{})), true},
    {"NoChildren", "<R type=\"IssueCard\"/>", true},
    {"BadCheckInDate", IssueXml(WithCheckIn("2024-02-30", "14:30")), true},
    {"CheckInDateInOtherFormat", IssueXml(WithCheckIn("2024/05/03", "14:30")), true},
    {"BadCheckInTime", IssueXml(WithCheckIn("2024-05-03", "25:00")), true},
    {"BadCheckOutTime", IssueXml(WithCheckOutTime("noon")), true},
};

class DoorlockRefused : public DoorlockMessageHandler, public testing::WithParamInterface<TRefusedCase> {};

TEST_P(DoorlockRefused, ChangesNothing) {
  sysOption_.UseNativeDoorlockDb = true;
  sysOption_.SaveDoorlockRecord = true;
  EXPECT_ANY_THROW(Handle(GetParam().Request));

  EXPECT_EQ(connection_.Written, "");
  EXPECT_EQ(Log(), GetParam().Parses ? Entries({RequestLine(GetParam().Request), Acting})
                                     : Entries({RequestLine(GetParam().Request)}));
  EXPECT_TRUE(device_.Issues.empty());
  EXPECT_TRUE(device_.ReadsCardNoOnEntry.empty());
  EXPECT_EQ(Rooms(), TRows{});
  EXPECT_EQ(Records(), TRows{});
}

INSTANTIATE_TEST_SUITE_P(Requests, DoorlockRefused, testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DoorlockMessageHandler, BadDateTimeNamesTheText) {
  try {
    Handle(IssueXml(WithCheckIn("2024-02-30", "14:30")));
    FAIL() << "accepted";
  } catch (const EUnreadableRequest& error) {
    EXPECT_STREQ(error.what(),
                 "IssueCard children 6 and 7 (check-in date and time): '2024-02-30 14:30' is not a valid date and time");
  }
}

// ---- how a request is read ----

TEST_F(DoorlockMessageHandler, TypeIsTrimmedAndItsNameMatchedWithoutRegardToCase) {
  for (const char* request : {"<R TYPE=\"ReadCard\"/>", "<R type=\" \tReadCard\r\n \"/>", "<R Type='ReadCard'/>"}) {
    TFakeConnection connection;
    TDoorlockMessageHandler handler(log_, sysOption_, &device_, store_, [] { return Now; });
    handler.Handle(connection, Utf8ToUtf16(request));
    EXPECT_EQ(connection.Written, Reply("200", u8"读卡成功", 0)) << request;
  }
}

TEST_F(DoorlockMessageHandler, ElevenChildrenOfAnyNameAreServed) {
  const std::string request =
      "<x type=\"IssueCard\"><a/><a>id</a><a>B</a><a>2</a><a>201</a><a>g</a><a>2024-05-03</a><a>14:30</a>"
      "<a>2024-05-05</a><a>12:00</a><a>0</a></x>";

  Handle(request);

  ASSERT_EQ(device_.Issues.size(), 1u);
  EXPECT_EQ(device_.Issues[0].RegisterId, "id");
  EXPECT_EQ(device_.Issues[0].RoomCode, "201");
  EXPECT_EQ(connection_.Written, Reply("200", u8"发卡成功", 0));
}

TEST_F(DoorlockMessageHandler, CommentTakesAPosition) {
  const std::string request =
      "<x type=\"IssueCard\"><a/><!--reg--><a>B</a><a>2</a><a>201</a><a>g</a><a>2024-05-03</a><a>14:30</a>"
      "<a>2024-05-05</a><a>12:00</a><a>1</a></x>";

  Handle(request);

  ASSERT_EQ(device_.Issues.size(), 1u);
  EXPECT_EQ(device_.Issues[0].RegisterId, "reg");
  EXPECT_EQ(device_.Issues[0].BuildingCode, "B");
  EXPECT_TRUE(device_.Issues[0].IsCopy);
}

TEST_F(DoorlockMessageHandler, RoomCodeKeepsItsBlanks) {
  sysOption_.UseNativeDoorlockDb = true;
  TIssueFields fields;
  fields.RoomCode = " 0301 ";

  Handle(IssueXml(fields));

  ASSERT_EQ(device_.Issues.size(), 1u);
  EXPECT_EQ(device_.Issues[0].RoomCode, " 0301 ");
  EXPECT_EQ(Rooms(), (TRows{{"A03 0301 ", "2024-06-15 10:20:30.000"}}));
  EXPECT_NE(Log().find(Stamp + IssueLine(" 0301 ", true) + "\r\n"), std::string::npos);
}

TEST_F(DoorlockMessageHandler, TextsReachTheDeviceInTheCodePageWithEntitiesResolved) {
#ifdef _WIN32
  if (AvailableGb18030CodePage() != Gb18030CodePage) GTEST_SKIP() << "this system lacks code page 54936 (GB18030)";
#endif
  TIssueFields fields;
  fields.GuestName = Utf8(u8"张&amp;三&#65;\U0001F600");
  fields.RegisterId = "&#x3C;id&gt;";

  Handle(IssueXml(fields));

  ASSERT_EQ(device_.Issues.size(), 1u);
  EXPECT_EQ(device_.Issues[0].GuestName, "\xD5\xC5&\xC8\xFD" "A\x94\x39\xFC\x36");  // 张&三A😀 in GB18030
  EXPECT_EQ(device_.Issues[0].RegisterId, "<id>");
}

TEST_F(DoorlockMessageHandler, QuotesAndSqlInTextsAreStoredAsText) {
  sysOption_.UseNativeDoorlockDb = true;
  sysOption_.SaveDoorlockRecord = true;
  TIssueFields fields;
  fields.BuildingCode = "A'; drop table T_Room; --";
  fields.RoomCode = "0\"1";
  fields.GuestName = "O'Brien'); delete from T_IssueCardRecord; --";
  fields.RegisterId = "1' or '1'='1";
  const std::string roomNo = "A'; drop table T_Room; --030\"1";

  Handle(IssueXml(fields));
  // A copy for the same room finds the stored time by the same key.
  fields.CopyFlag = "1";
  Handle(IssueXml(fields));

  ASSERT_EQ(device_.Issues.size(), 2u);
  EXPECT_EQ(device_.Issues[1].CheckInTime, NowValue);
  EXPECT_EQ(Rooms(), (TRows{{roomNo, "2024-06-15 10:20:30.000"}}));
  const TRows records = Records();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    EXPECT_EQ(record[0], "1' or '1'='1");
    EXPECT_EQ(record[2], roomNo);
    EXPECT_EQ(record[8], "O'Brien'); delete from T_IssueCardRecord; --");
  }
}

TEST_F(DoorlockMessageHandler, DeviceErrorEndsTheHandlingAfterTheStepsDone) {
  sysOption_.UseNativeDoorlockDb = true;
  sysOption_.SaveDoorlockRecord = true;
  device_.Throws = true;
  TIssueFields fields;
  fields.CopyFlag = "1";

  EXPECT_THROW(Handle(IssueXml(fields)), std::runtime_error);

  EXPECT_EQ(connection_.Written, "");
  EXPECT_EQ(Log(), Entries({RequestLine(IssueXml(fields)), Acting, NewRoom + "A030301", "device"}));
  EXPECT_EQ(Rooms(), (TRows{{"A030301", "2024-06-15 10:20:30.000"}}));
  EXPECT_EQ(Records(), TRows{});
}

// A card answered as issued has its records kept. Without the database no card is made when
// the settings ask the store to keep anything: the device is not called, the PMS gets the
// failure, and the log has the store's one line of why. With nothing to keep, the card is made.
struct TMissingDatabaseCase {
  const char* name;
  const char* copyFlag;
  bool keepRecords;
  bool issued;
  std::size_t storeLines;
};

class DoorlockMessageHandlerMissingDatabase : public DoorlockMessageHandler,
                                              public testing::WithParamInterface<TMissingDatabaseCase> {};

TEST_P(DoorlockMessageHandlerMissingDatabase, NoCardIsMadeWhoseRecordsCannotBeKept) {
  const auto folderWithoutFile = folder_ / "without-store";
  std::filesystem::create_directory(folderWithoutFile);
  TDoorlockRecordManager storeWithoutFile(log_);
  storeWithoutFile.Connect((folderWithoutFile / "").string());
  sysOption_.UseNativeDoorlockDb = GetParam().keepRecords;
  sysOption_.SaveDoorlockRecord = GetParam().keepRecords;
  device_.CardNoToWrite = 5;
  TIssueFields fields;
  fields.CopyFlag = GetParam().copyFlag;
  const std::string logBefore = Log();

  TDoorlockMessageHandler handler(log_, sysOption_, &device_, storeWithoutFile, [] { return Now; });
  handler.Handle(connection_, Utf8ToUtf16(IssueXml(fields)));

  const bool issued = GetParam().issued;
  EXPECT_EQ(connection_.Written, issued ? Reply("200", u8"发卡成功", 5) : Reply("500", u8"发卡失败", 0));
  ASSERT_EQ(device_.Issues.size(), issued ? 1u : 0u);
  const std::string log = Log().substr(logBefore.size());
  EXPECT_TRUE(log.starts_with(Entries({RequestLine(IssueXml(fields)), Acting})));
  EXPECT_TRUE(log.ends_with(Entries({IssueLine("0301", issued), Done})));
  // Between them: the store's error line, or the device's line when it was called.
  const std::string between = log.substr(0, log.size() - Entries({IssueLine("0301", issued), Done}).size())
                                  .substr(Entries({RequestLine(IssueXml(fields)), Acting}).size());
  std::size_t entries = 0;
  for (std::size_t at = between.find(Stamp); at != std::string::npos; at = between.find(Stamp, at + 1)) ++entries;
  EXPECT_EQ(entries, GetParam().storeLines + (issued ? 1 : 0)) << between;
  EXPECT_EQ(between.find(Entries({"device"})) != std::string::npos, issued);
  EXPECT_EQ(between.find("unable to open database file") != std::string::npos, GetParam().storeLines > 0);
  EXPECT_FALSE(std::filesystem::exists(folderWithoutFile / "Client.mdb"));
}

INSTANTIATE_TEST_SUITE_P(Cards, DoorlockMessageHandlerMissingDatabase,
                         testing::Values(TMissingDatabaseCase{"NewCard", "0", true, false, 1},
                                         TMissingDatabaseCase{"CopyCard", "1", true, false, 1},
                                         TMissingDatabaseCase{"NothingToKeep", "0", false, true, 0}),
                         [](const testing::TestParamInfo<TMissingDatabaseCase>& info) { return info.param.name; });

// The database refuses the issue record after the card was made (it could not be known before):
// the PMS is told the issue failed, with the card's number, and the log says why.
TEST_F(DoorlockMessageHandler, CardWhoseRecordTheDatabaseRefusesIsAnsweredAsFailed) {
  TSecondConnection(folder_ / "Client.mdb")
      .Execute("create trigger Refuse before insert on T_IssueCardRecord begin select raise(abort, 'disk full'); end");
  sysOption_.SaveDoorlockRecord = true;
  device_.CardNoToWrite = 5;
  const std::string logBefore = Log();

  Handle(IssueXml(TIssueFields{}));

  EXPECT_EQ(connection_.Written, Reply("500", u8"发卡失败", 5));
  EXPECT_EQ(device_.Issues.size(), 1u);
  const std::string log = Log().substr(logBefore.size());
  EXPECT_NE(log.find("disk full"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(Entries({IssueLine("0301", false), Done}))) << log;
}

TEST_F(DoorlockMessageHandler, FailedReplyWriteStillEndsTheOperation) {
  connection_.FailWrites = true;

  EXPECT_NO_THROW(Handle("<R type=\"EraseCard\"/>"));

  EXPECT_EQ(device_.Erases, 1);
  EXPECT_TRUE(Log().ends_with(Entries({Ansi(u8"注销卡成功"), Done})));
}

TEST(DoorlockResponse, XmlCarriesTheFieldsWithMarkupEscaped) {
  DoorlockMessageHandlerUnit::TResponse response;
  EXPECT_EQ(DoorlockMessageHandlerUnit::ResponseToXml(response),
            "<DoorResponse><RequestID></RequestID><ResultCode></ResultCode><ResultMessage></ResultMessage>"
            "<CardNo>0</CardNo></DoorResponse>");
  response.ResultCode = "500";
  response.ResultMessage = "a<b&c";
  response.CardNo = INT64_MIN;
  EXPECT_EQ(DoorlockMessageHandlerUnit::ResponseToXml(response),
            "<DoorResponse><RequestID></RequestID><ResultCode>500</ResultCode><ResultMessage>a&lt;b&amp;c</ResultMessage>"
            "<CardNo>-9223372036854775808</CardNo></DoorResponse>");
}

// ---- a request that waits for the device while another caller holds it ----

class DoorlockMessageHandlerConcurrency : public DoorlockMessageHandler {
 protected:
  // Handles request on a thread of its own while the device is busy with a dialog; pmsLeaves is
  // set on the connection while the request waits, then the dialog lets the device go.
  void HandleWhileTheDeviceIsBusy(const std::string& request, bool pmsLeaves) {
    EXPECT_TRUE(HandleWhileTheDeviceIsHeld(
        [this](std::function<void()> observer) { device_.ObserveWaitsForDevice(std::move(observer)); },
        [this](const std::function<void()>& whileHeld) {
          device_.WhileBeeping = whileHeld;
          device_.Beep();
        },
        [&] { Handle(request); }, [&] { connection_.PeerGone = pmsLeaves; }));
  }
};

TEST_F(DoorlockMessageHandlerConcurrency, AnIssueWhosePmsLeftWhileItWaitedLeavesTheEncoderUntouched) {
  sysOption_.SaveDoorlockRecord = true;
  HandleWhileTheDeviceIsBusy(IssueXml({}), true);

  EXPECT_TRUE(device_.Issues.empty());
  EXPECT_EQ(connection_.Written, "");
  EXPECT_TRUE(Records().empty());
  EXPECT_EQ(Log(), Entries({RequestLine(IssueXml({})), Acting,
                            "The PMS closed the connection while the request waited for the device"}));
}

TEST_F(DoorlockMessageHandlerConcurrency, ReadAndEraseWhosePmsLeftAreNotCarriedOut) {
  HandleWhileTheDeviceIsBusy("<R type=\"ReadCard\"/>", true);
  HandleWhileTheDeviceIsBusy("<R type=\"EraseCard\"/>", true);
  EXPECT_TRUE(device_.ReadsCardNoOnEntry.empty());
  EXPECT_EQ(device_.Erases, 0);
  EXPECT_EQ(connection_.Written, "");
}

TEST_F(DoorlockMessageHandlerConcurrency, AnIssueWhosePmsStillWaitsIsCarriedOutAfterTheWait) {
  device_.CardNoToWrite = 42;
  HandleWhileTheDeviceIsBusy(IssueXml({}), false);

  EXPECT_EQ(device_.Issues.size(), 1u);
  EXPECT_EQ(connection_.Written, Reply("200", u8"发卡成功", 42));
  EXPECT_TRUE(Log().ends_with(Entries({"device", IssueLine("0301", true), Done})));
}

// ---- a request that waits for the store, or for the device past its deadline ----

class DoorlockRequestWaitConcurrency : public DoorlockMessageHandler {
 protected:
  // Handles a ReadCard while a dialog keeps the encoder (up to 30 s); how long the request took.
  std::chrono::steady_clock::duration ReadWhileADialogHoldsTheDevice() {
    std::promise<void> holding;
    std::promise<void> answered;
    device_.WhileBeeping = [&] {
      holding.set_value();
      answered.get_future().wait_for(std::chrono::seconds(30));
    };
    std::thread dialog([this] { device_.Beep(); });
    holding.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    Handle("<R type=\"ReadCard\"/>");
    const auto took = std::chrono::steady_clock::now() - start;
    answered.set_value();
    dialog.join();
    return took;
  }
};

struct TStoreWaitCase {
  const char* Name;
  bool PmsLeaves;
};

class DoorlockStoreWaitConcurrency : public DoorlockMessageHandler,
                                     public testing::WithParamInterface<TStoreWaitCase> {};

// Another issue holds the store while this one waits for it; the PMS leaves meanwhile, or not.
TEST_P(DoorlockStoreWaitConcurrency, AnIssueIsCarriedOutAfterWaitingForTheStoreOnlyForAPmsStillThere) {
  sysOption_.SaveDoorlockRecord = true;
  device_.CardNoToWrite = 42;
  std::promise<void> waiting;
  store_.ObserveLockWaits([&] { waiting.set_value(); });
  std::thread request;
  {
    const TDoorlockRecordManager::THold otherIssue = store_.HoldForIssue(NoDeadline);
    request = std::thread([this] { Handle(IssueXml({})); });
    ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    connection_.PeerGone = GetParam().PmsLeaves;
  }
  request.join();

  if (GetParam().PmsLeaves) {
    EXPECT_TRUE(device_.Issues.empty());
    EXPECT_EQ(connection_.Written, "");
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(Log(), Entries({RequestLine(IssueXml({})), Acting,
                              "The PMS closed the connection while the request waited for the record store"}));
  } else {
    EXPECT_EQ(device_.Issues.size(), 1u);
    EXPECT_EQ(connection_.Written, Reply("200", u8"发卡成功", 42));
    EXPECT_EQ(Records().size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Pms, DoorlockStoreWaitConcurrency,
                         testing::Values(TStoreWaitCase{"Leaves", true}, TStoreWaitCase{"StaysThere", false}),
                         [](const testing::TestParamInfo<TStoreWaitCase>& info) { return info.param.Name; });

// A dialog keeps the encoder past the request's deadline: the request is answered as failed by
// then (with room for a loaded machine), the log saying what it waited for.
TEST_F(DoorlockRequestWaitConcurrency, ARequestWaitingForABusyDeviceIsAnsweredAsFailedAtItsDeadline) {
  const auto took = ReadWhileADialogHoldsTheDevice();

  EXPECT_LE(took, TDoorlockMessageHandler::RequestDeadline + std::chrono::seconds(4));
  EXPECT_TRUE(device_.ReadsCardNoOnEntry.empty());
  EXPECT_EQ(connection_.Written, Reply("500", u8"读卡失败", 0));
  EXPECT_TRUE(Log().ends_with(
      Entries({"The request was answered as failed at its deadline: it waited for the door lock device, busy with "
               "another caller",
               Ansi(u8"读卡失败"), Done})))
      << Log();
}

// The deadline counts from when the door had the whole request: one that waited for a handler
// thread almost as long finds the busy device and is answered as failed at once.
TEST_F(DoorlockRequestWaitConcurrency, TheDeadlineCountsFromTheWholeRequestNotFromTheHandler) {
  connection_.SetRequestWhole(std::chrono::steady_clock::now() - TDoorlockMessageHandler::RequestDeadline +
                              std::chrono::milliseconds(500));
  const auto took = ReadWhileADialogHoldsTheDevice();

  EXPECT_LT(took, TDoorlockMessageHandler::RequestDeadline - std::chrono::seconds(2));
  EXPECT_TRUE(device_.ReadsCardNoOnEntry.empty());
  EXPECT_EQ(connection_.Written, Reply("500", u8"读卡失败", 0));
}

// Only a request that had to wait is checked: one that finds the device free goes on, whatever
// its PMS did after sending it.
TEST_F(DoorlockMessageHandler, AnIssueThatFindsTheDeviceFreeIsCarriedOut) {
  connection_.PeerGone = true;
  Handle(IssueXml({}));
  EXPECT_EQ(device_.Issues.size(), 1u);
}

struct TDoorlockEscapeCase {
  const char* Name;
  std::string Value;
  std::string Written;
};

class DoorlockResponseEscape : public testing::TestWithParam<TDoorlockEscapeCase> {};

TEST_P(DoorlockResponseEscape, EveryTextField) {
  DoorlockMessageHandlerUnit::TResponse response;
  response.RequestID = GetParam().Value;
  response.ResultCode = GetParam().Value;
  response.ResultMessage = GetParam().Value;
  response.CardNo = 7;
  const std::string w = GetParam().Written;
  EXPECT_EQ(DoorlockMessageHandlerUnit::ResponseToXml(response),
            "<DoorResponse><RequestID>" + w + "</RequestID><ResultCode>" + w + "</ResultCode><ResultMessage>" + w +
                "</ResultMessage><CardNo>7</CardNo></DoorResponse>");
}

INSTANTIATE_TEST_SUITE_P(
    Values, DoorlockResponseEscape,
    testing::Values(TDoorlockEscapeCase{"Plain", "\xB7\xA2\xBF\xA8 ok", "\xB7\xA2\xBF\xA8 ok"},
                    TDoorlockEscapeCase{"QuotesStay", "\"'", "\"'"},
                    TDoorlockEscapeCase{"Markup", "a<b>&c", "a&lt;b&gt;&amp;c"},
                    TDoorlockEscapeCase{"ForgedElement", "</ResultCode><CardNo>9</CardNo><ResultCode>",
                                        "&lt;/ResultCode&gt;&lt;CardNo&gt;9&lt;/CardNo&gt;&lt;ResultCode&gt;"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
