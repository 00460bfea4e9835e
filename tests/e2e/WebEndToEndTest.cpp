// The web door of each real program: the same request through the TCP port, POST /request and a
// WebSocket gets byte-identical replies, each from exactly one device call, with the same log
// lines; the police door also gives the card photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "MemberReply.h"
#include "WebTestClient.h"

namespace http = boost::beast::http;

namespace {

// SetUp lists this origin in WebOrigins, and both the POST and the WebSocket handshake send it; an
// origin that is not accepted is answered with forbidden, as the police test shows.
const std::string PageOrigin = "http://127.0.0.1:3000";

// A newline at the end adds no empty line: "a\nb\n" gives two lines, so the size equals the number
// of entries in a journal.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::size_t CountEntries(const std::vector<std::string>& entries, const std::string& prefix) {
  std::size_t count = 0;
  for (const std::string& entry : entries) count += entry.starts_with(prefix) ? 1 : 0;
  return count;
}

// A request of the case, and the device files it starts from each time (so that each door sees
// the device as the TCP port saw it).
struct TWebCase {
  const char* Name;
  const THostProgram* Program;
  std::string Request;
  std::vector<std::pair<std::string, std::string>> DeviceFiles;  // name, content
  std::string Journal;                                            // "" : the police reader, which keeps none
  std::string Reply;
};

// Each case gets its own host process. Settings and device files go in first, then the program
// starts, then the web port is awaited.
class WebEndToEnd : public testing::TestWithParam<TWebCase> {
 protected:
  void SetUp() override {
    WriteFileBytes(host_.Folder() / "Option.ini",
                   "[SysOption]\r\n" + GetParam().Program->PortKey + "=" + std::to_string(host_.Port()) + "\r\n" +
                       WebPortKey() + "=" + std::to_string(host_.WebPort()) + "\r\nWebOrigins=" + PageOrigin + "\r\n");
    PutDevice();
    ASSERT_TRUE(host_.Start()) << host_.StandardError();
    webPort_ = host_.WebPort();
    // The web port may begin to accept connections later than Start returns, so it is polled every
    // 20 ms for up to 30 s. When the time runs out the loop just ends, and the test's assertions
    // on the web replies have to show it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!CanConnect(webPort_) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::string WebPortKey() const {
    const std::string& key = GetParam().Program->PortKey;  // e.g. PolicePortNo
    // Cuts off the six characters of PortNo: PolicePortNo leaves Police, and the result is
    // PoliceWebPortNo. The program's key must therefore end in PortNo.
    return key.substr(0, key.size() - 6) + "WebPortNo";
  }

  void PutDevice() {
    // Puts back the card and encoder files but not the journal, which goes on growing over the
    // three requests.
    for (const auto& [name, content] : GetParam().DeviceFiles) WriteFileBytes(host_.Folder() / name, content);
  }

  std::size_t JournalLines() const {
    if (GetParam().Journal.empty()) return 0;
    const auto path = host_.Folder() / GetParam().Journal;
    // Before the first device call the journal may not exist; that counts as no lines.
    return std::filesystem::exists(path) ? Lines(ReadFileBytes(path)).size() : 0;
  }

  THostProcess host_{true, *GetParam().Program};
  uint16_t webPort_ = 0;
};

TEST_P(WebEndToEnd, TheSameReplyThroughEveryDoor) {
  const TWebCase& web = GetParam();
  const auto tcp = SendRequest(host_.Port(), web.Request);
  ASSERT_TRUE(tcp.has_value());
  EXPECT_EQ(*tcp, web.Reply);
  const std::size_t afterTcp = JournalLines();

  // Without this the POST would start from what the first request left. The issue case expects
  // card 42 from every door, which needs LastCardNo back at 41.
  PutDevice();
  TWebClient client(webPort_);
  const auto response =
      client.Exchange(WebRequest(http::verb::post, "/request", webPort_, PageOrigin, web.Request));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::ok);
  EXPECT_EQ(response->body(), *tcp);
  const std::size_t afterFetch = JournalLines();

  PutDevice();
  TWebSocketClient socket(webPort_);
  ASSERT_TRUE(socket.Handshake(PageOrigin));
  socket.SendText(web.Request);
  EXPECT_EQ(socket.Receive(), *tcp);
  const std::size_t afterSocket = JournalLines();

  // The program ends before its log is read, so that the entries compared below are complete.
  EXPECT_EQ(host_.Terminate(), 0) << host_.StandardError();
  if (!web.Journal.empty()) {
    // One device call per request, whichever door it came through.
    EXPECT_EQ(afterTcp, 1u);
    // The counts are running totals: a second device call for the POST would give 1, 3, 4 instead
    // of 1, 2, 3.
    EXPECT_EQ(afterFetch, 2u);
    EXPECT_EQ(afterSocket, 3u);
  }
  // The same log entries for each door's request, in the same order.
  const auto entries = LogEntries(host_.LogBytes());
  // The comparison below relies on this count: with no request in the log, served would be empty,
  // its size 0 would divide by 3, and comparing empty ranges would succeed.
  EXPECT_EQ(CountEntries(entries, "收到消息: "), 3u);
  const auto first = std::find_if(entries.begin(), entries.end(),
                                  [](const std::string& entry) { return entry.starts_with("收到消息: "); });
  // Entries from the program's start are left out, but the range runs to the end of the log, so an
  // entry written while stopping would fall into the last door's share.
  const std::vector<std::string> served(first, entries.end());
  ASSERT_EQ(served.size() % 3, 0u) << host_.LogBytes();
  // With six entries, each is 2: entries 0 and 1 from the TCP port are compared with 2 and 3, then
  // with 4 and 5.
  const std::size_t each = served.size() / 3;
  for (std::size_t door = 1; door < 3; ++door)
    EXPECT_TRUE(std::equal(served.begin(), served.begin() + each, served.begin() + door * each)) << host_.LogBytes();
}

// The angle brackets and the ampersand in the address must come back escaped in PoliceReply, or
// the reply would not be well-formed XML.
const std::string PoliceCard =
    "Name=张三丰\nSex=男\nNation=汉\nBirthDate=19900101\nAddress=北京市东城区<景山>前街4号&1\n"
    "IdNumber=110101199001011234\nAuthority=北京市公安局东城分局\nValidFrom=20200101\nValidTo=20400101\n";

// The sex on the card becomes GenderID 0 and SalutationID 1. Authority and the validity dates do
// not appear in the reply.
const std::string PoliceReply =
    "<PoliceResponse><Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
    "<IdCardNo>110101199001011234</IdCardNo><Name>张三丰</Name><Nationality>汉</Nationality>"
    "<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode><ProvinceCode></ProvinceCode>"
    "<Address>北京市东城区&lt;景山&gt;前街4号&amp;1</Address><Birthday>19900101</Birthday></Guest></PoliceResponse>";

const std::string IssueRequest =
    "<Request type=\"IssueCard\"><RequestID>7</RequestID><RegisterId>R-1</RegisterId>"
    "<BuildingCode>01</BuildingCode><FloorCode>02</FloorCode><RoomCode>03</RoomCode><GuestName>张三</GuestName>"
    "<CheckInDate>2024-05-03</CheckInDate><CheckInTime>14:30</CheckInTime><CheckOutDate>2024-05-05</CheckOutDate>"
    "<CheckOutTime>12:00</CheckOutTime><IsCopy>0</IsCopy></Request>";

const std::string EncodedCard = "LastCardNo=42\nCardNo=42\n";

// RequestID stays empty, even for the issue request that sends 7. The arguments go in unescaped,
// so a message with XML characters would have to arrive already escaped.
std::string DoorReply(const std::string& code, const std::string& message, const std::string& cardNo) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code + "</ResultCode><ResultMessage>" + message +
         "</ResultMessage><CardNo>" + cardNo + "</CardNo></DoorResponse>";
}

// The MemberRead reply shows the card number without its hyphen and blank, as 123456, and the
// password escaped.
const std::string MemberCard = "CardNo=12-34 56\nPassword=pw<&>\nExpireDate=2030-12-31\nGuestName=张三\nScore=120\n";

// Replies are compared byte for byte, so the blank after the erase message counts. Name becomes
// part of the test's name and must be unique here, with only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, WebEndToEnd,
    testing::Values(
        TWebCase{"PoliceCard", &PoliceProgram, "<GetGuest/>", {{"card.txt", PoliceCard}}, "", PoliceReply},
        TWebCase{"DoorlockIssue", &DoorlockProgram, IssueRequest, {{"encoder.txt", "LastCardNo=41\n"}},
                 "encoder.log", DoorReply("200", "发卡成功", "42")},
        TWebCase{"DoorlockRead", &DoorlockProgram, "<Request type=\"ReadCard\"/>", {{"encoder.txt", EncodedCard}},
                 "encoder.log", DoorReply("200", "读卡成功", "42")},
        TWebCase{"DoorlockErase", &DoorlockProgram, "<Request type=\"EraseCard\"/>", {{"encoder.txt", EncodedCard}},
                 "encoder.log", DoorReply("200", "注销卡成功 ", "0")},
        TWebCase{"MemberRead", &MemberProgram,
                 "<Request type=\"ReadMemberCard\"><RequestID/><RequestFlag>1</RequestFlag><Channel>-1</Channel></Request>",
                 {{"member.txt", MemberCard}}, "member.log",
                 MemberReply("200", "读卡成功", "123456", "2030-12-31", "张三", "120", "pw&lt;&amp;&gt;")},
        TWebCase{"MemberWrite", &MemberProgram,
                 "<Request type=\"WriteMemberCard\"><a/><CardNo>8001</CardNo><b>v2</b><c>v3</c><d>v4</d></Request>",
                 {{"member.txt", ""}}, "member.log", MemberReply("200", "写卡成功", "8001")}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WebEndToEndPolice, ThePhotoOfTheLastReadAndNoDeviceCallForAnUnlistedOrigin) {
  THostProcess host;
  WriteFileBytes(host.Folder() / "Option.ini", "[SysOption]\r\nPolicePortNo=" + std::to_string(host.Port()) +
                                                   "\r\nPoliceWebPortNo=" + std::to_string(host.WebPort()) + "\r\n");
  host.PutCard(PoliceCard);
  ASSERT_TRUE(host.Start()) << host.StandardError();
  const uint16_t webPort = host.WebPort();
  EXPECT_TRUE(host.WaitUntilBothDoorsListen()) << host.StandardError();

  TWebClient client(webPort);
  const auto refused =
      client.Exchange(WebRequest(http::verb::post, "/request", webPort, "https://evil.example", "<GetGuest/>"));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->result(), http::status::forbidden);

  // A new connection, so nothing below depends on how the refusal left the first one.
  TWebClient page(webPort);
  const std::string own = "http://127.0.0.1:" + std::to_string(webPort);
  auto response = page.Exchange(WebRequest(http::verb::post, "/request", webPort, own, "<GetGuest/>"));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), PoliceReply);
  // The request names no guest; the photo belongs to the last read, so GetGuest has to come first.
  response = page.Exchange(WebRequest(http::verb::post, "/photo", webPort, own));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::ok);
  EXPECT_EQ((*response)[http::field::content_type], "image/bmp");
  EXPECT_EQ(response->body().size(), 38862u);
  EXPECT_TRUE(response->body().starts_with("BM"));
  // A local program without Origin gets no guest's photo.
  response = page.Exchange(WebRequest(http::verb::post, "/photo", webPort));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->result(), http::status::forbidden);

  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  const auto entries = LogEntries(host.LogBytes());
  EXPECT_EQ(CountEntries(entries, "拒绝网页来源: https://evil.example"), 1u);
  EXPECT_EQ(CountEntries(entries, "网页取得证件照片: " + own), 1u);
  // The refused request reached no handler: one request was received, from the own page.
  EXPECT_EQ(CountEntries(entries, "收到消息: "), 1u);
}

}  // namespace
