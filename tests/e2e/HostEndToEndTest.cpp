// The real program in a temporary folder with the virtual reader, driven over TCP as a PMS
// drives it; checks the reply bytes and the log file's bytes.
#include <gtest/gtest.h>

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

TEST(HostEndToEnd, AReaderThatRefusesToStartLogsThePortName) {
  THostProcess host;
  host.PutCard(Card);
  host.UnplugReader();
  ASSERT_TRUE(host.Start()) << host.StandardError();

  EXPECT_EQ(SendRequest(host.Port(), "x"), EmptyReply);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_EQ(LogEntries(host.LogBytes()),
            RequestEntries("x", {"端口打开失败: COM1", "读卡内信息失败: "}, EmptyReply));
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
        TWireCase{"FourByteCharacter", "a😀b" + std::string(1, '\0'), true, "a?b"},
        TWireCase{"Chinese", "请求" + std::string(1, '\0'), true, "请求"}),
    [](const auto& info) { return std::string(info.param.Name); });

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

TEST(HostEndToEnd, StopsAtOnceWhileAClientIsStillSendingItsRequest) {
  THostProcess host;
  ASSERT_TRUE(host.Start()) << host.StandardError();

  // The half-sent request holds its connection until the service stops and closes it.
  const int connection = OpenRequest(host.Port(), "<GetGu");
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_FALSE(ReadReply(connection).has_value());
  EXPECT_TRUE(LogEntries(host.LogBytes()).empty());
}

TEST(HostEndToEnd, DoesNotStartWithoutTheScannerEngine) {
  THostProcess host(/*withEngine=*/false);
  EXPECT_FALSE(host.Start());
  EXPECT_NE(host.WaitForExit(), 0);
  EXPECT_NE(host.StandardError().find("Vexlo"), std::string::npos) << host.StandardError();
}

}  // namespace
