// ZRD700KDoorlock in a temporary folder with the virtual encoder, driven over TCP as a PMS
// drives it: the replies, the rows of Client.mdb and the encoder's journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DoorlockDesk.h"
#include "HostProcess.h"
#include "StoreTestSupport.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

const std::string ReadRequest = "<Request type=\"ReadCard\"/>";
const std::string EraseRequest = "<Request type=\"EraseCard\"/>";

std::string Reply(const std::string& code, const std::string& message, int64_t cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code + "</ResultCode><ResultMessage>" + message +
         "</ResultMessage><CardNo>" + std::to_string(cardNo) + "</CardNo></DoorResponse>";
}

const std::string Issued1 = Reply("200", "发卡成功", 1);

// Option.ini with the door lock port and options.
void WriteOptions(THostProcess& host, bool useNativeDb, bool saveRecord, int delay = 0, int delay2 = 0) {
  WriteFileBytes(host.Folder() / "Option.ini",
                 "[SysOption]\r\nDoorlockPortNo=" + std::to_string(host.Port()) +
                     "\r\n[DoorlockOption]\r\nDelayMinutes=" + std::to_string(delay) +
                     "\r\nDelayMinutes2=" + std::to_string(delay2) +
                     "\r\nUseNativeDoorlockDb=" + (useNativeDb ? "1" : "0") +
                     "\r\nSaveDoorlockRecord=" + (saveRecord ? "1" : "0") + "\r\n");
}

// The encoder's journal: one entry a line, its fields split at the tabs.
TRows Journal(const THostProcess& host) {
  TRows lines;
  std::istringstream text(ReadFileBytes(host.Folder() / "encoder.log"));
  std::string line;
  while (std::getline(text, line)) {
    std::vector<std::string>& fields = lines.emplace_back();
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (line.ends_with('\t')) fields.emplace_back();
  }
  return lines;
}

TRows Rows(const THostProcess& host, const std::string& sql) {
  return TSecondConnection(host.Folder() / "Client.mdb").Rows(sql);
}

TRows Rooms(const THostProcess& host) { return Rows(host, "SELECT RoomNo, LastCheckInTime FROM T_Room ORDER BY rowid"); }

TRows Records(const THostProcess& host) {
  return Rows(host,
              "SELECT RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, IsCopy, "
              "GuestName, OpratingTime FROM T_IssueCardRecord ORDER BY rowid");
}

std::vector<std::string> IssueJournal(const std::string& roomCode, const std::string& lastCheckIn,
                                      const std::string& checkOut, const std::string& isCopy,
                                      const std::string& cardNo, const std::string& result) {
  return {"IssueCard", "R-1",       "01",     "02",     roomCode, "张三", lastCheckIn,
          lastCheckIn, checkOut, checkOut, isCopy, cardNo,   result};
}

// The local time, less minutes, as the store and the journal write it.
std::string Stamp(const TDateTimeParts& time, int lessMinutes = 0) {
  return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", DecodeOleDateTime(IncMinutes(EncodeOleDateTime(time), -lessMinutes)));
}

// A time that the program took while the test held [before, after]; the texts compare in time order.
void ExpectWithin(const std::string& text, const std::string& before, const std::string& after) {
  EXPECT_LE(before, text);
  EXPECT_LE(text, after);
}

// The bounds of a "now less the delay" that the program takes during a request: whole seconds
// around the request, so that rounding to the millisecond cannot fall outside them.
struct TWindow {
  explicit TWindow(int delay) : Delay(delay) {
    TDateTimeParts now = LocalNow();
    now.Millisecond = 0;
    Before = Stamp(now, delay + 1);
  }
  void Close() { After = Stamp(LocalNow(), Delay - 1); }
  int Delay;
  std::string Before;
  std::string After;
};

const std::string CheckIn = "2024-05-03 14:30:00.000";
const std::string CheckOut = "2024-05-05 12:00:00.000";

struct TSettingsCase {
  const char* Name;
  bool UseNativeDb;
  bool SaveRecord;
};

class DoorlockSettings : public ::testing::TestWithParam<TSettingsCase> {};

// A new card with each setting: the device gets the requested check-in time, or now less the
// delay with the native store, which then keeps it for the room; the record when asked for.
TEST_P(DoorlockSettings, IssuesANewCard) {
  const TSettingsCase& settings = GetParam();
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, settings.UseNativeDb, settings.SaveRecord, /*delay=*/10);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  TWindow window(10);
  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({})), Issued1);
  window.Close();
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const std::string requested = "2024-05-03 14:20:00.000";
  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 1u);
  ASSERT_EQ(journal[0].size(), 13u);
  const std::string lastCheckIn = journal[0][6];
  if (settings.UseNativeDb)
    ExpectWithin(lastCheckIn, window.Before, window.After);
  else
    EXPECT_EQ(lastCheckIn, requested);
  EXPECT_EQ(journal[0], IssueJournal("03", lastCheckIn, CheckOut, "0", "1", "1"));

  EXPECT_EQ(Rooms(host), (settings.UseNativeDb ? TRows{{"010203", lastCheckIn}} : TRows{}));
  const TRows records = Records(host);
  if (!settings.SaveRecord) {
    EXPECT_TRUE(records.empty());
    return;
  }
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"R-1", "1", "010203", "1", lastCheckIn, requested, CheckOut, "0",
                                                  "张三", records[0][9]}));
  ExpectWithin(records[0][9], window.Before, Stamp(LocalNow()));
  EXPECT_NE(host.LogBytes().find(Utf8ToAnsi(u8"房间(03)发卡成功")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Combinations, DoorlockSettings,
                         ::testing::Values(TSettingsCase{"NoStoreNoRecord", false, false},
                                           TSettingsCase{"RecordOnly", false, true},
                                           TSettingsCase{"StoreOnly", true, false},
                                           TSettingsCase{"StoreAndRecord", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DoorlockEndToEnd, ACopyOfARoomWithoutATimeAddsTheRoom) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, true, true, 5);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  TWindow window(5);
  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({.IsCopy = "true"})), Issued1);
  window.Close();
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 1u);
  const std::string lastCheckIn = journal[0].at(6);
  ExpectWithin(lastCheckIn, window.Before, window.After);
  EXPECT_EQ(journal[0], IssueJournal("03", lastCheckIn, CheckOut, "1", "1", "1"));
  EXPECT_EQ(Rooms(host), (TRows{{"010203", lastCheckIn}}));
  const TRows records = Records(host);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][4], lastCheckIn);
  EXPECT_EQ(records[0][5], "2024-05-03 14:25:00.000");
  EXPECT_EQ(records[0][7], "1");
}

TEST(DoorlockEndToEnd, ACopyOfAStoredRoomKeepsItsTime) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, true, true, 5);
  const std::string stored = "2024-05-01 08:00:00.250";
  TSecondConnection(host.Folder() / "Client.mdb").Execute("INSERT INTO T_Room VALUES ('010203', '" + stored + "')");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({.IsCopy = "1"})), Issued1);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  EXPECT_EQ(Journal(host), (TRows{IssueJournal("03", stored, CheckOut, "1", "1", "1")}));
  EXPECT_EQ(Rooms(host), (TRows{{"010203", stored}}));
  const TRows records = Records(host);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][4], stored);
}

// A guest name with characters GBK lacks (䶮, 𠮷, 𪚥) and Vietnamese and Uyghur words, issued as a
// copy over a Client.mdb written before: the encoder file, its journal and the new row hold the
// name whole as UTF-8, the log as GB18030, and the old rows stay as they were.
TEST(DoorlockEndToEnd, CarriesARareGuestNameWholeBesideTheOldRows) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, true, true);
  const std::string stored = "2024-05-01 08:00:00.250";
  const std::string oldRecord = "'R-0', '7', '010203', '1', '" + stored + "', '" + stored + "', '" + stored +
                                "', 0, '张三', '" + stored + "'";
  TSecondConnection old(host.Folder() / "Client.mdb");
  old.Execute("INSERT INTO T_Room VALUES ('010203', '" + stored + "')");
  old.Execute("INSERT INTO T_IssueCardRecord (RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
              "CheckOutTime, IsCopy, GuestName, OpratingTime) VALUES (" + oldRecord + ")");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const std::string name = "张𠮷䶮𪚥 Nguyễn ئۇيغۇر";
  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({.GuestName = name, .IsCopy = "1"})), Issued1);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].at(5), name);
  EXPECT_NE(ReadFileBytes(host.Folder() / "encoder.txt").find("\nGuestName=" + name + "\n"), std::string::npos);
  const TRows records = Records(host);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"R-0", "7", "010203", "1", stored, stored, stored, "0", "张三", stored}));
  EXPECT_EQ(records[1][8], name);
  EXPECT_EQ(records[1][4], stored);
  EXPECT_EQ(Rows(host, "SELECT hex(GuestName) FROM T_IssueCardRecord WHERE RegisterId = 'R-1'"),
            (TRows{{"E5BCA0F0A0AEB7E4B6AEF0AA9AA5204E677579E1BB856E20D8A6DB87D98AD8BADB87D8B1"}}));
  EXPECT_NE(host.LogBytes().find("<GuestName>\xD5\xC5\x95\x34\xB2\x35\xFE\x9F\x98\x35\xEE\x37 Nguy\x81\x36\x84\x31n "
                                 "\x81\x31\x83\x38\x81\x31\x93\x39\x81\x31\x87\x34\x81\x31\x85\x38\x81\x31\x93\x39"
                                 "\x81\x31\x84\x39</GuestName>"),
            std::string::npos);
}

TEST(DoorlockEndToEnd, ReadsAndErasesTheCardOnTheEncoder) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, false, false);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), Reply("500", "读卡失败", 0));
  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({})), Issued1);
  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({.RoomCode = "04"})), Reply("200", "发卡成功", 2));
  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), Reply("200", "读卡成功", 2));
  EXPECT_EQ(SendRequest(host.Port(), EraseRequest), Reply("200", "注销卡成功 ", 0));
  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), Reply("500", "读卡失败", 0));
  EXPECT_EQ(SendRequest(host.Port(), EraseRequest), Reply("500", "注销卡失败 ", 0));
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 7u);
  EXPECT_EQ(journal[3], (std::vector<std::string>{"ReadCard", "2", "1"}));
  EXPECT_EQ(journal[4], (std::vector<std::string>{"EraseCard", "1"}));
  EXPECT_EQ(journal[6], (std::vector<std::string>{"EraseCard", "0"}));
  const std::string log = AnsiToUtf8(host.LogBytes());
  EXPECT_NE(log.find("读卡成功，卡号为：2\r\n"), std::string::npos);
  EXPECT_NE(log.find("注销卡成功\r\n"), std::string::npos);
}

// encoder-fail.txt makes each operation fail; a failed issue is still recorded, with card
// number 0, and never moves the room's time.
TEST(DoorlockEndToEnd, EachOperationCanFail) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, true, true);
  WriteFileBytes(host.Folder() / "encoder.txt", "LastCardNo=8\nCardNo=8\n");
  WriteFileBytes(host.Folder() / "encoder-fail.txt", "IssueCard\nReadCard\nEraseCard\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({})), Reply("500", "发卡失败", 0));
  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), Reply("500", "读卡失败", 0));
  EXPECT_EQ(SendRequest(host.Port(), EraseRequest), Reply("500", "注销卡失败 ", 0));
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].at(11), "0");
  EXPECT_EQ(journal[0].at(12), "0");
  EXPECT_EQ(journal[1], (std::vector<std::string>{"ReadCard", "0", "0"}));
  EXPECT_EQ(journal[2], (std::vector<std::string>{"EraseCard", "0"}));
  EXPECT_EQ(ReadFileBytes(host.Folder() / "encoder.txt"), "LastCardNo=8\nCardNo=8\n");
  EXPECT_TRUE(Rooms(host).empty());
  const TRows records = Records(host);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][1], "0");
  EXPECT_NE(AnsiToUtf8(host.LogBytes()).find("房间(03)发卡失败\r\n"), std::string::npos);
}

// A value that encoder.txt cannot hold fails the issue: the PMS gets its "500" reply, the card
// on the encoder stays, and the journal says why.
TEST(DoorlockEndToEnd, AGuestNameWithALineBreakFailsTheIssue) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, false, false);
  WriteFileBytes(host.Folder() / "encoder.txt", "LastCardNo=8\nCardNo=8\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), IssueRequest({.GuestName = "张&#13;&#10;三"})), Reply("500", "发卡失败", 0));
  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), Reply("200", "读卡成功", 8));
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  EXPECT_EQ(ReadFileBytes(host.Folder() / "encoder.txt"), "LastCardNo=8\nCardNo=8\n");
  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 2u);
  ASSERT_EQ(journal[0].size(), 14u);
  EXPECT_EQ(journal[0][5], "张\\r\\n三");
  EXPECT_EQ(std::vector<std::string>(journal[0].begin() + 11, journal[0].end()),
            (std::vector<std::string>{"0", "0", "cannot store GuestName: a line break"}));
  EXPECT_NE(AnsiToUtf8(host.LogBytes()).find("房间(03)发卡失败\r\n"), std::string::npos);
}

// An encoder.txt the encoder cannot read leaves the request without a reply; the encoder's
// journal says why, while the service's log shows the request alone.
TEST(DoorlockEndToEnd, AMalformedEncoderFileGetsNoReplyAndTheJournalSaysWhy) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, false, false);
  WriteFileBytes(host.Folder() / "encoder.txt", "LastCardNo=8\nCardNo=8a\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), std::nullopt);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), 1u);
  ASSERT_EQ(journal[0].size(), 4u);
  EXPECT_EQ(std::vector<std::string>(journal[0].begin(), journal[0].begin() + 3),
            (std::vector<std::string>{"ReadCard", "0", "0"}));
  EXPECT_NE(journal[0][3].find("encoder.txt: CardNo '8a' is not a whole number"), std::string::npos) << journal[0][3];
  const std::string log = AnsiToUtf8(host.LogBytes());
  EXPECT_EQ(log.find("8a"), std::string::npos) << log;
  EXPECT_EQ(log.find("读卡"), std::string::npos) << log;
}

struct TDelayCase {
  const char* Name;
  int Delay;
  int Delay2;
  TIssue Issue;
  std::string CheckIn;   // as the device gets it
  std::string CheckOut;
};

class DoorlockDelays : public ::testing::TestWithParam<TDelayCase> {};

// Without the native store the device gets the requested times moved by the delays:
// check-in earlier by DelayMinutes, check-out later by DelayMinutes2.
TEST_P(DoorlockDelays, MoveTheRequestedTimes) {
  const TDelayCase& delays = GetParam();
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, false, true, delays.Delay, delays.Delay2);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), IssueRequest(delays.Issue)), Issued1);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  EXPECT_EQ(Journal(host), (TRows{IssueJournal("03", delays.CheckIn, delays.CheckOut, "0", "1", "1")}));
  const TRows records = Records(host);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][5], delays.CheckIn);
  EXPECT_EQ(records[0][6], delays.CheckOut);
}

INSTANTIATE_TEST_SUITE_P(
    Minutes, DoorlockDelays,
    ::testing::Values(
        TDelayCase{"TenAndThirty", 10, 30, {}, "2024-05-03 14:20:00.000", "2024-05-05 12:30:00.000"},
        TDelayCase{"None", 0, 0, {}, CheckIn, CheckOut},
        TDelayCase{"AcrossMidnight", 45, 120, {.CheckInTime = "00:15", .CheckOutTime = "23:30"},
                   "2024-05-02 23:30:00.000", "2024-05-06 01:30:00.000"},
        TDelayCase{"Negative", -15, -60, {.CheckInTime = "23:50:10"}, "2024-05-04 00:05:10.000",
                   "2024-05-05 11:00:00.000"},
        TDelayCase{"EmptyTimeIsMidnight", 1, 0, {.CheckInTime = ""}, "2024-05-02 23:59:00.000", CheckOut}),
    [](const auto& info) { return std::string(info.param.Name); });

// A request that cannot be read gets no reply and changes nothing.
TEST(DoorlockEndToEnd, UnreadableRequestsGetNoReply) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, true, true);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  std::string tenChildren = IssueRequest({});
  tenChildren.erase(tenChildren.find("<IsCopy>"), std::string("<IsCopy>0</IsCopy>").size());
  for (const std::string& request :
       {std::string("<Request type=\"IssueCard\"><RegisterId>R-1</RegisterId>"), std::string("not xml at all"),
        std::string("<Request type=\"ReadCard\"></Reqest>"), tenChildren,
        IssueRequest({.CheckInDate = "2024-02-30"}), IssueRequest({.CheckOutTime = "noon"})})
    EXPECT_EQ(SendRequest(host.Port(), request), std::nullopt) << request;
  // The service goes on serving.
  EXPECT_EQ(SendRequest(host.Port(), ReadRequest), Reply("500", "读卡失败", 0));
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  EXPECT_EQ(Journal(host), (TRows{{"ReadCard", "0", "0"}}));
  EXPECT_TRUE(Rooms(host).empty());
  EXPECT_TRUE(Records(host).empty());
}

// Fifty PMS clients issue at once, each for a room of its own: the encoder serves them one
// after the other, so the card numbers are 1 to 50 with none twice, and every reply, every
// row and every journal line is there.
TEST(DoorlockEndToEnd, FiftyIssuesAtOnce) {
  THostProcess host(true, DoorlockProgram);
  WriteOptions(host, true, true);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  constexpr int clients = 50;
  std::vector<std::optional<std::string>> replies(clients);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back(
        [&, i] { replies[i] = SendRequest(host.Port(), IssueRequest({.RoomCode = "R" + std::to_string(i)})); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  std::set<std::string> replied;
  for (const auto& reply : replies) {
    ASSERT_TRUE(reply.has_value());
    replied.insert(*reply);
  }
  std::set<std::string> expectedReplies;
  for (int cardNo = 1; cardNo <= clients; ++cardNo) expectedReplies.insert(Reply("200", "发卡成功", cardNo));
  EXPECT_EQ(replied, expectedReplies);

  const TRows journal = Journal(host);
  ASSERT_EQ(journal.size(), static_cast<std::size_t>(clients));
  std::set<std::string> journalRooms;
  std::set<std::string> journalCards;
  for (int i = 0; i < clients; ++i) {
    ASSERT_EQ(journal[i].size(), 13u);
    journalRooms.insert(journal[i][4]);
    // One after the other: the i-th line issued the card i + 1.
    EXPECT_EQ(journal[i][11], std::to_string(i + 1));
    EXPECT_EQ(journal[i][12], "1");
  }
  EXPECT_EQ(journalRooms.size(), static_cast<std::size_t>(clients));

  const TRows rooms = Rooms(host);
  const TRows records = Records(host);
  EXPECT_EQ(rooms.size(), static_cast<std::size_t>(clients));
  ASSERT_EQ(records.size(), static_cast<std::size_t>(clients));
  std::set<std::string> recordedCards;
  std::set<std::string> recordedRooms;
  for (const auto& record : records) {
    recordedCards.insert(record[1]);
    recordedRooms.insert(record[2]);
  }
  EXPECT_EQ(recordedCards.size(), static_cast<std::size_t>(clients));
  EXPECT_EQ(recordedRooms.size(), static_cast<std::size_t>(clients));
}

}  // namespace
