// The real program in a temporary folder with the virtual reader, driven over TCP as a PMS
// drives it; checks the reply bytes and the log file's bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"

namespace {

const std::string EmptyReply = "<PoliceResponse></PoliceResponse>";

const std::string Card =
    "Name=张三丰\n"
    "Sex=男\n"
    "Nation=汉\n"
    "BirthDate=19900101\n"
    "Address=北京市东城区<景山>前街4号&1\n"
    "IdNumber=110101199001011234\n"
    "Authority=北京市公安局东城分局\n"
    "ValidFrom=20200101\n"
    "ValidTo=20400101\n";

const std::string CardReply =
    "<PoliceResponse><Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
    "<IdCardNo>110101199001011234</IdCardNo><Name>张三丰</Name><Nationality>汉</Nationality>"
    "<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode>"
    "<ProvinceCode></ProvinceCode><Address>北京市东城区&lt;景山&gt;前街4号&amp;1</Address>"
    "<Birthday>19900101</Birthday></Guest></PoliceResponse>";

std::vector<std::string> RequestEntries(const std::string& request, const std::vector<std::string>& driverLines,
                                        const std::string& reply) {
  std::vector<std::string> entries{"收到消息: \r\n" + request};
  entries.insert(entries.end(), driverLines.begin(), driverLines.end());
  entries.push_back("返回结果: \r\n" + reply);
  return entries;
}

TEST(HostEndToEnd, AnswersWithTheGuestOnTheCard) {
  THostProcess host;
  host.PutCard(Card);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const auto reply = SendRequest(host.Port(), "<GetGuest/>");
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, CardReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_EQ(LogEntries(host.LogBytes()), RequestEntries("<GetGuest/>", {}, CardReply));
}

TEST(HostEndToEnd, NoCardGivesTheEmptyReplyAndLogsWhy) {
  THostProcess host;
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "x"), EmptyReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_EQ(LogEntries(host.LogBytes()), RequestEntries("x", {"读卡内信息失败: "}, EmptyReply));
}

// The reader is unplugged when the program starts and plugged in after the first request: the
// request five seconds after it gets the guest, with no restart. The log says once that the
// reader is lost and once that it is back.
TEST(HostEndToEnd, AReaderPluggedInAfterTheStartServesWithoutARestart) {
  THostProcess host;
  host.PutCard(Card);
  host.UnplugReader();
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "x"), EmptyReply);
  host.PlugReader();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_EQ(SendRequest(host.Port(), "y"), CardReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  auto expected = RequestEntries("x", {"端口打开失败: COM1", "读卡器不可用: COM1", "读卡内信息失败: "}, EmptyReply);
  const auto back = RequestEntries("y", {"读卡器已恢复: COM1"}, CardReply);
  expected.insert(expected.end(), back.begin(), back.end());
  EXPECT_EQ(LogEntries(host.LogBytes()), expected);
}

struct TWireCase {
  const char* Name;
  std::string Bytes;          // what the PMS sends before closing its side
  bool Answered;              // a reply (the empty police reply: no card) is expected
  std::string LoggedRequest;  // the request as the log shows it (when answered)
};

class HostWire : public ::testing::TestWithParam<TWireCase> {};

TEST_P(HostWire, AnswersOrRefusesAsTheProtocolSays) {
  const TWireCase& wireCase = GetParam();
  THostProcess host;
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const auto reply = SendBytes(host.Port(), wireCase.Bytes);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  const auto entries = LogEntries(host.LogBytes());
  if (wireCase.Answered) {
    EXPECT_EQ(reply, EmptyReply);
    EXPECT_EQ(entries, RequestEntries(wireCase.LoggedRequest, {"读卡内信息失败: "}, EmptyReply));
  } else {
    EXPECT_FALSE(reply.has_value());
    EXPECT_TRUE(entries.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, HostWire,
    ::testing::Values(
        TWireCase{"Empty", std::string(1, '\0'), true, ""},
        TWireCase{"Longest", std::string(16384, 'a') + '\0', true, std::string(16384, 'a')},
        TWireCase{"OneByteTooLong", std::string(16385, 'a') + '\0', false, ""},
        TWireCase{"NeverEnded", "<GetGuest/>", false, ""},
        TWireCase{"BadUtf8", std::string("\xE4\xB8\x3C", 3) + '\0', true, ""},
        TWireCase{"BackToBack", std::string("first\0second\0", 13), true, "first"},
        TWireCase{"FourByteCharacter", "a😀b" + std::string(1, '\0'), true, "a😀b"},
        TWireCase{"GbkBytesByMistake", std::string("\xD5\xC5\xC8\xFD", 4) + '\0', true, ""},
        TWireCase{"Chinese", "请求" + std::string(1, '\0'), true, "请求"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A name with characters GBK lacks (䶮, 𠮷, 𪚥), a Vietnamese and a Uyghur text beside GBK
// text: the reply holds them as UTF-8 (four-byte forms for 𠮷 and 𪚥), the log as GB18030.
TEST(HostEndToEnd, CarriesEveryCharacterOfTheNameWhole) {
  THostProcess host;
  host.PutCard(
      "Name=张𠮷䶮𪚥\n"
      "Sex=女\n"
      "Nation=维吾尔\n"
      "BirthDate=19900101\n"
      "Address=Nguyễn Văn An, ئۇيغۇر 北京\n"
      "IdNumber=110101199001011234\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const auto reply = SendRequest(host.Port(), "<GetGuest>𠮷</GetGuest>");
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const std::string guestUtf8 =
      "<IdCardNo>110101199001011234</IdCardNo>"
      "<Name>\xE5\xBC\xA0\xF0\xA0\xAE\xB7\xE4\xB6\xAE\xF0\xAA\x9A\xA5</Name>"
      "<Nationality>\xE7\xBB\xB4\xE5\x90\xBE\xE5\xB0\x94</Nationality><GenderID>1</GenderID>"
      "<SalutationID>2</SalutationID><CountryCode></CountryCode><ProvinceCode></ProvinceCode>"
      "<Address>Nguy\xE1\xBB\x85n V\xC4\x83n An, \xD8\xA6\xDB\x87\xD9\x8A\xD8\xBA\xDB\x87\xD8\xB1 "
      "\xE5\x8C\x97\xE4\xBA\xAC</Address>";
  ASSERT_TRUE(reply.has_value());
  EXPECT_NE(reply->find(guestUtf8), std::string::npos) << *reply;
  const std::string log = host.LogBytes();
  // The same texts as GB18030 bytes, the request's 𠮷 too.
  EXPECT_NE(log.find("<GetGuest>\x95\x34\xB2\x35</GetGuest>"), std::string::npos);
  EXPECT_NE(log.find("<Name>\xD5\xC5\x95\x34\xB2\x35\xFE\x9F\x98\x35\xEE\x37</Name>"), std::string::npos);
  EXPECT_NE(log.find("<Address>Nguy\x81\x36\x84\x31n V\x81\x30\x8C\x30n An, "
                     "\x81\x31\x83\x38\x81\x31\x93\x39\x81\x31\x87\x34\x81\x31\x85\x38\x81\x31\x93\x39"
                     "\x81\x31\x84\x39 \xB1\xB1\xBE\xA9</Address>"),
            std::string::npos);
  EXPECT_EQ(LogEntries(log), RequestEntries("<GetGuest>𠮷</GetGuest>", {}, *reply));
}

// A log and a settings file written in GBK before: the log grows after its old bytes, and a GBK
// setting reaches the log with the very bytes it had.
TEST(HostEndToEnd, KeepsAnOldGbkLogAndSettingsFileAsTheyWere) {
  THostProcess host;
  host.PutCard(Card);
  host.UnplugReader();
  const std::string oldLog = "2024-05-03 14:30:00 \xCA\xD5\xB5\xBD\xCF\xFB\xCF\xA2: \r\n\xD5\xC5\xC8\xFD \x80\r\n";
  const auto logFile = host.Folder() / (FormatDateTime("yyyymmdd", LocalNow()) + ".LOG");
  WriteFileBytes(logFile, oldLog);
  // "串口一" as the reader's port name, with a GBK comment line.
  WriteFileBytes(host.Folder() / "Option.ini", "; \xC9\xE8\xD6\xC3\r\n[SysOption]\r\nPolicePortNo=" +
                                                  std::to_string(host.Port()) +
                                                  "\r\n[DoorlockOption]\r\nPortName=\xB4\xAE\xBF\xDA\xD2\xBB\r\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "x"), EmptyReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const std::string log = ReadFileBytes(logFile);
  ASSERT_TRUE(log.starts_with(oldLog));
  const std::string grown = log.substr(oldLog.size());
  EXPECT_NE(grown.find(" \xB6\xCB\xBF\xDA\xB4\xF2\xBF\xAA\xCA\xA7\xB0\xDC: \xB4\xAE\xBF\xDA\xD2\xBB\r\n"),
            std::string::npos);
  EXPECT_EQ(LogEntries(grown), RequestEntries("x", {"端口打开失败: 串口一", "读卡器不可用: 串口一", "读卡内信息失败: "}, EmptyReply));
  EXPECT_EQ(LogEntries(oldLog), (std::vector<std::string>{"收到消息: \r\n张三 €"}));
}

TEST(HostEndToEnd, FiftyClientsAtOnceAreAllAnsweredAndEveryEntryIsWhole) {
  THostProcess host;
  host.PutCard(Card);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  constexpr int clients = 50;
  std::vector<std::optional<std::string>> replies(clients);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] { replies[i] = SendRequest(host.Port(), "client " + std::to_string(i)); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  for (const auto& reply : replies) EXPECT_EQ(reply, CardReply);
  const auto entries = LogEntries(host.LogBytes());
  ASSERT_EQ(entries.size(), 2u * clients);
  int received = 0;
  for (const auto& entry : entries) {
    if (entry.starts_with("收到消息: \r\nclient ")) ++received;
    else EXPECT_EQ(entry, "返回结果: \r\n" + CardReply);
  }
  EXPECT_EQ(received, clients);
}

TEST(HostEndToEnd, KeepsServingWhenTheLogCannotBeWritten) {
  THostProcess host;
  host.PutCard(Card);
  // A folder where the log file should be: every write of the log fails, also for root.
  std::filesystem::create_directory(host.Folder() / (FormatDateTime("yyyymmdd", LocalNow()) + ".LOG"));
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "a"), CardReply);
  EXPECT_EQ(SendRequest(host.Port(), "b"), CardReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

TEST(HostEndToEnd, IgnoresGarbageInTheSettingsFile) {
  THostProcess host;
  WriteFileBytes(host.Folder() / "Option.ini",
                 std::string("\xFF\xFE garbage\r\n[SysOption\r\n=\r\n[SysOption]\r\nPolicePortNo=") +
                     std::to_string(host.Port()) +
                     "\r\nMemberPortNo=abc\r\n[DoorlockOption]\r\nDelayMinutes=$$\r\nPortName\r\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "x"), EmptyReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
}

TEST(HostEndToEnd, DoesNotStartWithoutTheScannerEngine) {
  THostProcess host(/*withEngine=*/false);
  EXPECT_FALSE(host.Start());
  EXPECT_NE(host.WaitForExit(), 0);
  EXPECT_NE(host.StandardError().find("Vexlo"), std::string::npos) << host.StandardError();
}

}  // namespace
