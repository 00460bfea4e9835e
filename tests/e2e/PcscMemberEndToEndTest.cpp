// The member-card program with [MemberOption] Device=pcsc, driven over TCP as a PMS drives it,
// on the real pcscd (the test program's own, which the program reaches through the
// PCSCLITE_CSOCK_NAME it inherits) with a MIFARE Classic card emulator on its virtual reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "HostProcess.h"
#include "MemberReply.h"
#include "MifareCardEmulator.h"
#include "PcscDaemon.h"
#include "platform/CodePage.h"

namespace {

// The values go into the XML as given, so a caller escapes them itself, as in "pw&amp;1". An empty
// value still sends its element, which keeps the order of the children; only an empty channel
// leaves its element out, and such a write is read back under channel -1.
std::string WriteRequest(const std::string& cardNo, const std::string& password, const std::string& expireDate,
                         const std::string& guestName, const std::string& channel = "") {
  return R"(<Request type="WriteMemberCard"><Id/><CardNo>)" + cardNo + "</CardNo><Password>" + password +
         "</Password><ExpireDate>" + expireDate + "</ExpireDate><GuestName>" + guestName + "</GuestName>" +
         (channel.empty() ? "" : "<Channel>" + channel + "</Channel>") + "</Request>";
}

// The flag is fixed at 1 and the channel is sent every time, so a test names -1 itself to read
// what a write without a channel stored.
std::string ReadRequest(const std::string& channel) {
  return R"(<Request type="ReadMemberCard"><Id/><Flag>1</Flag><Channel>)" + channel + "</Channel></Request>";
}

// Every field after the message is empty, so comparing the whole reply also shows that a failed
// read gives out no card data.
const std::string NotRead = MemberReply("500", "读卡失败", "");

// Each test has its own program folder and card, but the daemon is shared. A test may call Start
// and PutCard in either order; files the program reads at its start have to be written before
// Start.
class PcscMemberEndToEnd : public ::testing::Test {
 protected:
  // The daemon outlives the test, so its reader has to be seen empty before the next test begins.
  // This runs before the members are destroyed, while the program may still be up.
  void TearDown() override {
    card_.Remove();
    EXPECT_TRUE(daemon_.WaitForCard(false));
  }
  // The section is appended to the Option.ini that THostProcess already wrote, which keeps the
  // port setting in it. It has to happen before the program starts.
  void Start(const std::string& memberOptions = "Device=pcsc\r\n") {
    const std::string ini = ReadFileBytes(host_.Folder() / "Option.ini");
    WriteFileBytes(host_.Folder() / "Option.ini", ini + "[MemberOption]\r\n" + memberOptions);
    ASSERT_TRUE(host_.Start()) << host_.StandardError();
  }
  // Waiting until the daemon reports the card keeps the next request from meeting a reader that
  // still looks empty.
  void PutCard() {
    card_.Insert(daemon_.VpcdPort());
    ASSERT_TRUE(daemon_.WaitForCard(true));
  }
  // A missing reply becomes a text that equals no expected reply, so the comparison fails and
  // shows it instead of throwing on an empty optional.
  std::string Exchange(const std::string& request) { return SendRequest(host_.Port(), request).value_or("(no reply)"); }
  std::string Log() const { return AnsiToUtf8(host_.LogBytes()); }

  TPcscDaemon& daemon_ = TPcscDaemon::Shared();
  TMifareCardEmulator card_;
  // Declared last and so destroyed first: the program ends before the card emulator goes away.
  THostProcess host_{true, MemberProgram};
};

TEST_F(PcscMemberEndToEnd, WritesEveryFieldAndReadsItBack) {
  Start();
  PutCard();
  EXPECT_EQ(Exchange(WriteRequest("8001-2", "pw&amp;1", "2030-12-31", "张三")), MemberReply("200", "写卡成功", "8001-2"));
  // The card holds "pw&1"; the reply writes its "&" as "&amp;".
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "80012", "2030-12-31", "张三", "0", "pw&amp;1"))
      << Log();
  // The card keeps the number as written; a read replies and logs it with only its letters and
  // digits, a write echoes it as the request gave it.
  EXPECT_NE(Log().find("写卡成功,卡号为:8001-2"), std::string::npos) << Log();
  // The read entry has a full-width comma and colon where the write entry has ASCII ones, so the
  // two search texts are not interchangeable.
  EXPECT_NE(Log().find("读卡成功，卡号为：80012"), std::string::npos) << Log();
  // Only the card number given: the card keeps the rest.
  EXPECT_EQ(Exchange(WriteRequest("8003", "", "", "")), MemberReply("200", "写卡成功", "8003"));
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "8003", "2030-12-31", "张三", "0", "pw&amp;1"));
  EXPECT_EQ(host_.Terminate(), 0);
}

// A name with characters GBK lacks goes onto the card whole and reads back; the card's room is
// counted in GB18030 bytes: 32 "䶮" (two bytes each, three in UTF-8) fill the name's 64 bytes.
TEST_F(PcscMemberEndToEnd, KeepsARareNameWholeAndCountsItsGb18030Bytes) {
  Start();
  PutCard();
  const std::string name = "张𠮷䶮𪚥 Nguyễn";
  EXPECT_EQ(Exchange(WriteRequest("8001", "pw", "2030-12-31", name)), MemberReply("200", "写卡成功", "8001"));
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "8001", "2030-12-31", name, "0", "pw")) << Log();
  std::string full;
  // 32 characters make 64 bytes in GB18030 but 96 in UTF-8, so a limit of 64 counted in UTF-8
  // would refuse this name.
  for (int i = 0; i < 32; ++i) full += "䶮";
  EXPECT_EQ(Exchange(WriteRequest("8001", "pw", "2030-12-31", full)), MemberReply("200", "写卡成功", "8001"));
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "8001", "2030-12-31", full, "0", "pw"));
  // The 33rd character brings the name to 66 bytes. The write is refused, not cut short, and the
  // read after it still finds the earlier name.
  EXPECT_EQ(Exchange(WriteRequest("8001", "pw", "2030-12-31", full + "䶮")), MemberReply("500", "写卡失败", "8001"));
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "8001", "2030-12-31", full, "0", "pw"));
  EXPECT_EQ(host_.Terminate(), 0);
}

TEST_F(PcscMemberEndToEnd, KeepsTheChannelsApart) {
  Start();
  PutCard();
  EXPECT_EQ(Exchange(WriteRequest("1001", "a", "2030-01-01", "酒店")), MemberReply("200", "写卡成功", "1001"));
  // Channel 11 is read before anything is written to it: it must fail, not fall back to the data
  // stored without a channel.
  EXPECT_EQ(Exchange(ReadRequest("11")), NotRead);
  EXPECT_EQ(Exchange(WriteRequest("2002", "b", "2031-02-02", "联盟", "11")), MemberReply("200", "写卡成功", "2002"));
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "1001", "2030-01-01", "酒店", "0", "a"));
  EXPECT_EQ(Exchange(ReadRequest("11")), MemberReply("200", "读卡成功", "2002", "2031-02-02", "联盟", "0", "b"));
  // A channel never written fails even though the card holds data for two others.
  EXPECT_EQ(Exchange(ReadRequest("7")), NotRead);
}

TEST_F(PcscMemberEndToEnd, NoCardFailsAndTheCardBackWorksWithoutARestart) {
  Start();
  EXPECT_EQ(Exchange(WriteRequest("1", "", "", "")), MemberReply("500", "写卡失败", "1"));
  EXPECT_EQ(Exchange(ReadRequest("-1")), NotRead);
  PutCard();
  EXPECT_EQ(Exchange(WriteRequest("1", "", "", "")), MemberReply("200", "写卡成功", "1")) << Log();
  card_.Remove();
  // The daemon has to notice the removal first; otherwise the read could still find the card.
  ASSERT_TRUE(daemon_.WaitForCard(false));
  EXPECT_EQ(Exchange(ReadRequest("-1")), NotRead);
  PutCard();
  // The emulator keeps its contents while it is off the reader. Fields never given a value read
  // back empty, and the score as 0.
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "1", "", "", "0", ""));
  const std::string log = Log();
  EXPECT_NE(log.find("会员卡读写器: 读卡器上没有卡"), std::string::npos) << log;
  EXPECT_NE(log.find("读卡失败"), std::string::npos) << log;
}

TEST_F(PcscMemberEndToEnd, ACardPulledAfterTheFirstBlockOfAWriteReadsAsBefore) {
  Start();
  PutCard();
  ASSERT_EQ(Exchange(WriteRequest("1111", "old", "2030-01-01", "旧")), MemberReply("200", "写卡成功", "1111"));
  int updates = 0;
  // The && counts only commands whose second byte is 0xD6, so other commands leave the counter
  // alone. The condition turns true at the second one, when one block update has already gone by.
  card_.LeaveWhen([&updates](const TBytes& command) { return command[1] == 0xD6 && ++updates == 2; });
  EXPECT_EQ(Exchange(WriteRequest("2222", "new", "2031-01-01", "新")), MemberReply("500", "写卡失败", "2222"));
  ASSERT_TRUE(daemon_.WaitForCard(false));
  // Taking the condition off lets the card stay for the read, and drops the lambda's reference to
  // the local counter before the test returns.
  card_.LeaveWhen({});
  PutCard();
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "1111", "2030-01-01", "旧", "0", "old"));
}

TEST_F(PcscMemberEndToEnd, AFrozenPcscdFailsTheCallAndTheNextRequestIsNotHeldForTheFreeze) {
  Start();
  PutCard();
  ASSERT_EQ(Exchange(WriteRequest("1111", "", "", "")), MemberReply("200", "写卡成功", "1111"));
  // Two PMS requests at once while pcscd is frozen: each is answered (the client gives up after
  // 30 s) while the freeze lasts, that is until both replies are in.
  kill(daemon_.Pid(), SIGSTOP);
  // Both requests are opened before either reply is read, so they wait on the frozen daemon
  // together. The zero byte is built as a one-character string because appending the literal "\0"
  // would add nothing.
  const int write = OpenRequest(host_.Port(), WriteRequest("2222", "", "", "") + std::string(1, '\0'));
  const int read = OpenRequest(host_.Port(), ReadRequest("-1") + std::string(1, '\0'));
  const std::string writeReply = ReadReply(write).value_or("(no reply)");
  const std::string readReply = ReadReply(read).value_or("(no reply)");
  // The daemon is resumed before the replies are checked, and nothing since the stop returns
  // early, so the shared daemon is not left frozen for later tests.
  kill(daemon_.Pid(), SIGCONT);
  EXPECT_EQ(writeReply, MemberReply("500", "写卡失败", "2222"));
  EXPECT_EQ(readReply, NotRead);
  EXPECT_NE(Log().find("the smart-card service did not answer within 3 s"), std::string::npos) << Log();
  // Back: the card as it was, and the program took no restart.
  EXPECT_EQ(Exchange(ReadRequest("-1")), MemberReply("200", "读卡成功", "1111", "", "", "0", "")) << Log();
}

struct TKeyCase {
  const char* Name;
  std::string KeyFile;  // empty: none
  // Applied only when there is a key file.
  mode_t Mode;
  bool Works;
  std::string Logged;
};

class PcscMemberKeysEndToEnd : public PcscMemberEndToEnd, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(PcscMemberKeysEndToEnd, ACardWithOtherKeys) {
  // The same key A is set on sectors 1 to 8 before the card is inserted.
  for (int sector = 1; sector <= 8; ++sector) card_.SetKeyA(sector, {0xC0, 0xFF, 0xEE, 0x12, 0x34, 0x56});
  if (!GetParam().KeyFile.empty()) {
    WriteFileBytes(host_.Folder() / "member.key", GetParam().KeyFile);
    // chmod sets the exact mode, whatever umask the test program runs under.
    ASSERT_EQ(chmod((host_.Folder() / "member.key").c_str(), GetParam().Mode), 0);
  }
  Start();
  PutCard();
  const std::string code = GetParam().Works ? "200" : "500";
  EXPECT_EQ(Exchange(WriteRequest("42", "k", "", "")), MemberReply(code, GetParam().Works ? "写卡成功" : "写卡失败", "42"));
  EXPECT_EQ(Exchange(ReadRequest("-1")),
            GetParam().Works ? MemberReply("200", "读卡成功", "42", "", "", "0", "k") : NotRead);
  const std::string log = Log();
  EXPECT_NE(log.find(GetParam().Logged), std::string::npos) << log;
  // The key's first three bytes are searched for in both spellings, since the key files write them
  // in either case.
  EXPECT_EQ(log.find("C0FFEE"), std::string::npos) << log;
  EXPECT_EQ(log.find("c0ffee"), std::string::npos) << log;
}

// The refused block 4 is the first of sector 1, as these sectors have four blocks each. The last
// two cases hold the same key, so only the mode 0604, readable by others, makes the third fail; it
// also stops the requests, not the program's start.
INSTANTIATE_TEST_SUITE_P(
    KeyFiles, PcscMemberKeysEndToEnd,
    ::testing::Values(TKeyCase{"no_key_file", "", 0600, false,
                               "authenticating sector 1 with key A at block 4 refused (status 6300)"},
                      TKeyCase{"matching_key_file", "c0ffee123456\n", 0600, true, "写卡成功,卡号为:42"},
                      TKeyCase{"matching_key_file_others_may_read", "C0FFEE123456", 0604, false, "permissions 0604"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The fixture's Start asserts success, so the setting is written by hand here and the failed start
// is checked directly.
TEST_F(PcscMemberEndToEnd, ADeviceSettingThatNamesNoDeviceStopsTheStart) {
  const std::string ini = ReadFileBytes(host_.Folder() / "Option.ini");
  WriteFileBytes(host_.Folder() / "Option.ini", ini + "[MemberOption]\r\nDevice=pcsd\r\n");
  EXPECT_FALSE(host_.Start());
  EXPECT_NE(host_.StandardError().find("Device=pcsd names no member-card device"), std::string::npos)
      << host_.StandardError();
}

// A card is present, so the reader's name alone causes the failure. Getting as far as the reader
// search also shows that Device is accepted in upper case.
TEST_F(PcscMemberEndToEnd, TheReaderSettingChoosesTheReader) {
  Start("Device=PCSC\r\nReader=No Such Reader\r\n");
  PutCard();
  EXPECT_EQ(Exchange(WriteRequest("5", "", "", "")), MemberReply("500", "写卡失败", "5"));
  EXPECT_NE(Log().find("会员卡读写器: 没有名称含 \"No Such Reader\" 的读卡器"), std::string::npos) << Log();
}

}  // namespace
