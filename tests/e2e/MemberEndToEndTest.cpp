// The member-card program in a temporary folder with the virtual member-card device, driven
// over TCP as a PMS drives it; checks the replies, the device's journal member.log, the card in
// member.txt and the log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "MemberReply.h"
#include "platform/CodePage.h"

namespace {

const std::string Card =
    "CardNo=12-34 56\n"
    "Password=pw<&>\n"
    "ExpireDate=2030-12-31\n"
    "GuestName=张三\n"
    "Score=120\n"
    "Channel=11\n";

const std::string CardReadReply = MemberReply("200", "读卡成功", "123456", "2030-12-31", "张三", "120", "pw&lt;&amp;&gt;");
const std::string NotReadReply = MemberReply("500", "读卡失败", "");

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string ReadRequest(const std::string& children) {
  return R"(<Request type="ReadMemberCard">)" + children + "</Request>";
}

// The program started on the virtual member device, with card text in member.txt (none: no card).
class MemberEndToEnd : public ::testing::Test {
 protected:
  void StartWith(const std::string& card, const std::string& failures = "") {
    if (!card.empty()) WriteFileBytes(host_.Folder() / "member.txt", card);
    if (!failures.empty()) WriteFileBytes(host_.Folder() / "member-fail.txt", failures);
    ASSERT_TRUE(host_.Start()) << host_.StandardError();
  }

  // Ends the program and gives the journal's lines.
  std::vector<std::string> StopAndReadJournal() {
    EXPECT_EQ(host_.Terminate(), 0) << host_.StandardError();
    return Lines(ReadFileBytes(host_.Folder() / "member.log"));
  }

  // The log in UTF-8; every entry is "yyyy-mm-dd hh:nn:ss " + message + CR LF.
  std::string Log() const { return AnsiToUtf8(host_.LogBytes()); }
  static bool Logged(const std::string& log, const std::string& message) {
    return log.find(" " + message + "\r\n") != std::string::npos;
  }

  THostProcess host_{true, MemberProgram};
};

struct TWriteCase {
  const char* Name;
  std::string Children;
  std::string JournalLine;
  std::string CardFile;
};

class MemberWrite : public MemberEndToEnd, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(MemberWrite, WritesTheCardWithTheRequestsChannel) {
  const TWriteCase& writeCase = GetParam();
  StartWith("");
  const std::string request = R"(<Request type="WriteMemberCard">)" + writeCase.Children + "</Request>";
  EXPECT_EQ(SendRequest(host_.Port(), request), MemberReply("200", "写卡成功", "8001"));
  EXPECT_EQ(StopAndReadJournal(), std::vector<std::string>{writeCase.JournalLine});
  EXPECT_EQ(ReadFileBytes(host_.Folder() / "member.txt"), writeCase.CardFile);
  const std::string log = Log();
  // The card password (child 2) is masked.
  std::string logged = request;
  logged.replace(logged.find("<b>v2</b>"), 9, "<b>******</b>");
  EXPECT_TRUE(Logged(log, "收到消息: \r\n" + logged)) << log;
  EXPECT_EQ(log.find("v2"), std::string::npos) << log;
  EXPECT_TRUE(Logged(log, "写卡成功,卡号为:8001")) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Children, MemberWrite,
    ::testing::Values(
        TWriteCase{"five", "<a/><CardNo>8001</CardNo><b>v2</b><c>v3</c><d>v4</d>",
                   "WriteCard\t8001\tv2\tv3\tv4\t-1\t1", "CardNo=8001\nPassword=v2\nExpireDate=v3\nGuestName=v4\nChannel=-1\n"},
        TWriteCase{"six", "<a/><CardNo>8001</CardNo><b>v2</b><c/><d>v4</d><Channel>11</Channel>",
                   "WriteCard\t8001\tv2\t\tv4\t11\t1", "CardNo=8001\nPassword=v2\nGuestName=v4\nChannel=11\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The sample card of the runnable folder answers as the protocol reference shows.
TEST_F(MemberEndToEnd, TheSampleCardIsRead) {
  StartWith(ReadFileBytes(std::filesystem::path(ZRD_DIST_DIR) / "member.txt"));
  EXPECT_EQ(SendRequest(host_.Port(), ReadRequest("<RequestID/><RequestFlag>1</RequestFlag><Channel>-1</Channel>")),
            MemberReply("200", "读卡成功", "123456", "2027-06-30", "张三", "1200", "8888"));
  EXPECT_EQ(StopAndReadJournal(),
            std::vector<std::string>{"ReadCard\t1\t12-34 56\t8888\t2027-06-30\t张三\t1200\t-1\t1"});
}

// A card number and a guest name with characters GBK lacks (𠮷, 䶮, 𪚥) and a Vietnamese word:
// the device's files hold them whole as UTF-8, the replies too, the logged request as GB18030.
TEST_F(MemberEndToEnd, CarriesRareCharactersWholeThroughTheCard) {
  const std::string name = "张𠮷䶮𪚥 Nguyễn";
  StartWith("GuestName=" + name + "\nScore=5\n");

  const std::string write = R"(<Request type="WriteMemberCard"><a/><CardNo>8001𠮷</CardNo><b/><c/><d>)" + name +
                            "</d><Channel>11</Channel></Request>";
  EXPECT_EQ(SendRequest(host_.Port(), write), MemberReply("200", "写卡成功", "8001\xF0\xA0\xAE\xB7"));
  EXPECT_EQ(SendRequest(host_.Port(), ReadRequest("<RequestID/><RequestFlag>0</RequestFlag><Channel>11</Channel>")),
            MemberReply("200", "读卡成功", "8001",  "", "\xE5\xBC\xA0\xF0\xA0\xAE\xB7\xE4\xB6\xAE\xF0\xAA\x9A\xA5 Nguy\xE1\xBB\x85n", "5"));
  EXPECT_EQ(StopAndReadJournal(), (std::vector<std::string>{"WriteCard\t8001𠮷\t\t\t" + name + "\t11\t1",
                                                             "ReadCard\t0\t8001𠮷\t\t\t" + name + "\t5\t11\t1"}));
  EXPECT_EQ(ReadFileBytes(host_.Folder() / "member.txt"), "CardNo=8001𠮷\nGuestName=" + name + "\nScore=5\nChannel=11\n");
  const std::string log = host_.LogBytes();
  EXPECT_NE(log.find("8001\x95\x34\xB2\x35\r\n"), std::string::npos);
  EXPECT_NE(log.find("<d>\xD5\xC5\x95\x34\xB2\x35\xFE\x9F\x98\x35\xEE\x37 Nguy\x81\x36\x84\x31n</d>"), std::string::npos);
}

TEST_F(MemberEndToEnd, AFailedWriteStillRepliesTheCardNumber) {
  StartWith("", "WriteCard\n");
  EXPECT_EQ(SendRequest(host_.Port(), R"(<R type="WriteMemberCard"><a/><n>8002</n><b/><c/><d/></R>)"),
            MemberReply("500", "写卡失败", "8002"));
  EXPECT_EQ(StopAndReadJournal(), std::vector<std::string>{"WriteCard\t8002\t\t\t\t-1\t0"});
  EXPECT_TRUE(Logged(Log(), "写卡失败,卡号为:8002"));
}

// A card number that member.txt cannot hold fails the write as the device's refusal does: the
// PMS gets its "500" reply with the number, the card stays, the journal says why.
TEST_F(MemberEndToEnd, ACardNumberWithALineBreakFailsTheWriteAndKeepsTheCard) {
  StartWith(Card);
  EXPECT_EQ(SendRequest(host_.Port(), R"(<R type="WriteMemberCard"><a/><n>80&#10;01</n><b/><c/><d/></R>)"),
            MemberReply("500", "写卡失败", "80\n01"));
  EXPECT_EQ(StopAndReadJournal(),
            std::vector<std::string>{"WriteCard\t80\\n01\t\t\t\t-1\t0\tcannot store CardNo: a line break"});
  EXPECT_EQ(ReadFileBytes(host_.Folder() / "member.txt"), Card);
  EXPECT_TRUE(Logged(Log(), "写卡失败,卡号为:80\n01"));
}

// A member.txt the device cannot read leaves the request without a reply; the device's journal
// says why, while the service's log shows the request alone.
TEST_F(MemberEndToEnd, AMalformedCardGetsNoReplyAndTheJournalSaysWhy) {
  StartWith("CardNo=1\njust text\n");
  EXPECT_EQ(SendRequest(host_.Port(), ReadRequest("<a/><Flag>1</Flag>")), std::nullopt);
  const std::vector<std::string> journal = StopAndReadJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_TRUE(journal[0].starts_with("ReadCard\t1\t\t\t\t\t\t-1\t0\t")) << journal[0];
  EXPECT_NE(journal[0].find("member.txt: a line without '=': just text"), std::string::npos) << journal[0];
  const std::string log = Log();
  EXPECT_EQ(log.find("just text"), std::string::npos) << log;
  EXPECT_EQ(log.find("读卡"), std::string::npos) << log;
}

struct TReadCase {
  const char* Name;
  std::string Children;
  std::string Flag;     // RequestFlag as the journal shows it
  std::string Channel;  // the channel as the journal shows it
};

class MemberRead : public MemberEndToEnd, public ::testing::WithParamInterface<TReadCase> {};

TEST_P(MemberRead, PassesTheFlagAndChannelAndCleansTheCardNumber) {
  const TReadCase& readCase = GetParam();
  StartWith(Card);
  EXPECT_EQ(SendRequest(host_.Port(), ReadRequest(readCase.Children)), CardReadReply);
  EXPECT_EQ(StopAndReadJournal(),
            std::vector<std::string>{"ReadCard\t" + readCase.Flag + "\t12-34 56\tpw<&>\t2030-12-31\t张三\t120\t" +
                                     readCase.Channel + "\t1"});
  EXPECT_TRUE(Logged(Log(), "读卡成功，卡号为：123456"));
}

INSTANTIATE_TEST_SUITE_P(
    FlagAndChannel, MemberRead,
    ::testing::Values(TReadCase{"flag_1", "<a/><Flag>1</Flag>", "1", "-1"},
                      TReadCase{"flag_0", "<a/><Flag>0</Flag>", "0", "-1"},
                      TReadCase{"flag_2", "<a/><Flag>2</Flag>", "0", "-1"},
                      TReadCase{"channel_11", "<a/><Flag>1</Flag><Channel>11</Channel>", "1", "11"},
                      TReadCase{"channel_not_an_integer", "<a/><Flag>1</Flag><Channel>x1</Channel>", "1", "-1"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MemberEndToEnd, AFailedReadIgnoresWhatTheDeviceFilledIn) {
  StartWith(Card, "ReadCard\n");
  EXPECT_EQ(SendRequest(host_.Port(), ReadRequest("<a/><Flag>1</Flag>")), NotReadReply);
  // The device did fill the out-values; the reply shows none of them.
  EXPECT_EQ(StopAndReadJournal(),
            std::vector<std::string>{"ReadCard\t1\t12-34 56\tpw<&>\t2030-12-31\t张三\t120\t-1\t0"});
  EXPECT_TRUE(Logged(Log(), "读卡失败"));
}

TEST_F(MemberEndToEnd, NoCardFailsTheRead) {
  StartWith("");
  EXPECT_EQ(SendRequest(host_.Port(), ReadRequest("<a/><Flag>0</Flag>")), NotReadReply);
  EXPECT_EQ(StopAndReadJournal(), std::vector<std::string>{"ReadCard\t0\t\t\t\t\t\t-1\t0"});
}

struct TUnservedCase {
  const char* Name;
  std::string Request;
};

class MemberUnserved : public MemberEndToEnd, public ::testing::WithParamInterface<TUnservedCase> {};

TEST_P(MemberUnserved, GetsNoReplyAndNeverReachesTheDevice) {
  StartWith(Card);
  EXPECT_EQ(SendRequest(host_.Port(), GetParam().Request), std::nullopt);
  EXPECT_TRUE(StopAndReadJournal().empty());
  const std::string log = Log();
  EXPECT_TRUE(Logged(log, "收到消息: \r\n" + GetParam().Request)) << log;
  EXPECT_EQ(log.find("读卡"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, MemberUnserved,
    ::testing::Values(TUnservedCase{"lower_case_type", R"(<Request type="readmembercard"><a/><Flag>1</Flag></Request>)"},
                      TUnservedCase{"flag_not_an_integer", ReadRequest("<a/><Flag>abc</Flag>")},
                      TUnservedCase{"write_with_four_children", R"(<R type="WriteMemberCard"><a/><n>1</n><b/><c/></R>)"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MemberEndToEnd, ConcurrentRequestsReachTheDeviceOneAfterTheOther) {
  constexpr int RequestCount = 50;
  StartWith(Card);
  std::vector<std::optional<std::string>> replies(RequestCount);
  std::vector<std::thread> pms;
  for (int i = 0; i < RequestCount; ++i)
    pms.emplace_back([this, &replies, i] {
      replies[i] = SendRequest(host_.Port(), ReadRequest("<a/><Flag>" + std::to_string(i % 2) + "</Flag>"));
    });
  for (std::thread& thread : pms) thread.join();
  for (const auto& reply : replies) EXPECT_EQ(reply, CardReadReply);

  const std::vector<std::string> journal = StopAndReadJournal();
  ASSERT_EQ(journal.size(), std::size_t{RequestCount});
  int withFlag = 0;
  for (const std::string& line : journal) {
    // Whole lines only: one call's fields never mixed with another's.
    ASSERT_TRUE(line == "ReadCard\t1\t12-34 56\tpw<&>\t2030-12-31\t张三\t120\t-1\t1" ||
                line == "ReadCard\t0\t12-34 56\tpw<&>\t2030-12-31\t张三\t120\t-1\t1")
        << line;
    withFlag += line.starts_with("ReadCard\t1") ? 1 : 0;
  }
  EXPECT_EQ(withFlag, RequestCount / 2);
}

}  // namespace
