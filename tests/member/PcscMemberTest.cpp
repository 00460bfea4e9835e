// The PC/SC member-card device against the real pcscd (the test program's own), its virtual
// reader and a MIFARE Classic card emulator: what it writes and reads, what it never touches, and
// how it fails and recovers. The cases share the daemon; each leaves its reader without a card.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "MifareCardEmulator.h"
#include "PcscDaemon.h"
#include "TempFolder.h"
#include "member/PcscCardLayoutUnit.h"
#include "member/PcscKeyFileUnit.h"
#include "member/PcscMemberUnit.h"
#include "platform/CodePage.h"

namespace {

// The key tests search the log for its first two bytes, as 1A2B and 1a2b, so a change here needs
// the same change there.
const TKey OtherKey = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F};
// The device's texts are in the host's ANSI code page, so the name is converted before it is
// written or compared.
const std::string GuestName = Utf8ToAnsi(std::u8string_view(u8"张三丰"));

// Holds the result and the texts of one ReadCard call. Equality includes Done, so a failed read
// does not pass for a successful one with the same texts.
struct TRead {
  bool Done = false;
  std::string CardNo, Password, ExpireDate, GuestName, Score;
  bool operator==(const TRead&) const = default;
};

// Lets a failed comparison print the texts; the name is turned into UTF-8 to be readable in the
// test output.
std::ostream& operator<<(std::ostream& out, const TRead& read) {
  return out << read.Done << " [" << read.CardNo << "|" << read.Password << "|" << read.ExpireDate << "|"
             << AnsiToUtf8(read.GuestName) << "|" << read.Score << "]";
}

class PcscMember : public ::testing::Test {
 protected:
  // Waits until the daemon has noticed the removal, since it outlives this test and the next one
  // must not meet this card.
  void TearDown() override {
    card_.Remove();
    EXPECT_TRUE(daemon_.WaitForCard(false));
  }
  // Insertion is noticed by the daemon with a delay, so a call made before the wait ends could
  // still find no card. A failed ASSERT leaves only this helper; the test itself goes on.
  void PutCard() {
    card_.Insert(daemon_.VpcdPort());
    ASSERT_TRUE(daemon_.WaitForCard(true));
  }
  void TakeCard() {
    card_.Remove();
    ASSERT_TRUE(daemon_.WaitForCard(false));
  }
  // Reads through the fixture's device unless another one is passed. A failed call shows as Done =
  // false, together with whatever texts it left.
  TRead Read(int32_t channel, TPcscMember* member = nullptr) {
    TRead read;
    read.Done = (member ? *member : member_).ReadCard(false, read.CardNo, read.Password, read.ExpireDate,
                                                      read.GuestName, read.Score, channel);
    return read;
  }
  void WriteKeyFile(const std::string& text, mode_t mode) {
    WriteFileBytes(folder_ / MemberKeyFileName, text);
    ASSERT_EQ(chmod((folder_ / MemberKeyFileName).c_str(), mode), 0);
  }
  // Sectors 1 to 8 cover both channels: two channels, two copies each, two sectors a copy.
  void GiveMemberSectorsKey(const TKey& key) {
    for (int sector = 1; sector <= 8; ++sector) card_.SetKeyA(sector, key);
  }
  // Puts a record on the card's first copy for the hotel member card, as another program would.
  void PutRecord(const TMemberRecord& record, uint8_t sequence) {
    // The texts must fit one copy, as the result is used unchecked. Block i receives bytes 16 * i
    // to 16 * i + 15, so the second block gets bytes 16 to 31.
    const TBytes bytes = *EncodeCopy(record, sequence);
    const std::vector<int> blocks = CopyBlocks((*RecordSectors(-1))[0]);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      TBlock block;
      std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i * BlockSize),
                bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * BlockSize), block.begin());
      card_.SetBlock(blocks[i], block);
    }
  }
  // Gives the whole log since the test began, so a search also finds lines from earlier calls. It
  // is converted so that the Chinese messages can be compared with the UTF-8 literals here.
  std::string Log() const { return AnsiToUtf8(ReadFileBytes(folder_ / "test.LOG")); }

  TPcscDaemon& daemon_ = TPcscDaemon::Shared();
  TMifareCardEmulator card_;
  // The order of these members matters: the log file lies in the folder and the device uses both,
  // so they are built before it and destroyed after it.
  TTempFolder folder_;
  TLogFile log_{(folder_ / "test.LOG").string()};
  TPcscMember member_{folder_.Folder(), "", log_};
};

class PcscMemberOnCard : public PcscMember, public ::testing::WithParamInterface<TMifareCardEmulator::TKind> {};

TEST_P(PcscMemberOnCard, WritesEveryFieldAndReadsItBackTouchingOnlyItsOwnBlocks) {
  // A card of its own, because the kind and the seven-byte UID are chosen at construction. It goes
  // out of scope before TearDown waits for an empty reader.
  TMifareCardEmulator card(GetParam(), {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  card.Insert(daemon_.VpcdPort());
  ASSERT_TRUE(daemon_.WaitForCard(true));
  EXPECT_TRUE(member_.WriteCard("80012345", "pw<&>", "2030-12-31", GuestName, -1)) << Log();
  // WriteCard takes no score, so a card that was blank reads back with 0.
  EXPECT_EQ(Read(-1), (TRead{true, "80012345", "pw<&>", "2030-12-31", GuestName, "0"})) << Log();

  const std::vector<int> copyBlocks = CopyBlocks((*RecordSectors(-1))[0]);
  // A blank card gets the first copy. Comparing the whole list shows that its six blocks were
  // written once each, in order, and that no other block was written.
  EXPECT_EQ(card.WrittenBlocks(), copyBlocks);
  for (int block = 0; block < card.BlockCount(); ++block) {
    if (TMifareCardEmulator::IsTrailer(block)) {
      // Byte 6 is the first of the trailer's access-condition bytes; a record written over a
      // trailer would change it.
      EXPECT_EQ(card.Block(block)[6], 0xFF) << block;
    }
  }
  EXPECT_EQ(member_.Status().CardUid, "11223344556677");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PcscMemberOnCard,
                         ::testing::Values(TMifareCardEmulator::TKind::Classic1K, TMifareCardEmulator::TKind::Classic4K),
                         [](const auto& info) {
                           return std::string(info.param == TMifareCardEmulator::TKind::Classic1K ? "1K" : "4K");
                         });

TEST_F(PcscMember, KeepsTheChannelsApartAndRefusesOthers) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("1001", "a", "2030-01-01", "Hotel", -1)) << Log();
  ASSERT_TRUE(member_.WriteCard("2002", "b", "2031-02-02", "Alliance", 11)) << Log();
  // This second write to the hotel channel gives only a number, so the other texts must come from
  // that channel's own record and not from the one written last.
  ASSERT_TRUE(member_.WriteCard("1003", "", "", "", -1)) << Log();
  EXPECT_EQ(Read(-1), (TRead{true, "1003", "a", "2030-01-01", "Hotel", "0"}));
  EXPECT_EQ(Read(11), (TRead{true, "2002", "b", "2031-02-02", "Alliance", "0"}));
  EXPECT_FALSE(member_.WriteCard("3003", "", "", "", 5));
  EXPECT_FALSE(Read(0).Done);
  EXPECT_NE(Log().find("没有这个卡类型: 5"), std::string::npos) << Log();
}

TEST_F(PcscMember, KeepsTheScoreAndTheTextsNotGiven) {
  // The score has to be put on the card directly, since WriteCard cannot set one. The card is
  // filled before it goes on the reader.
  PutRecord({"500", "pw", "2029-09-09", GuestName, 250}, 41);
  PutCard();
  EXPECT_EQ(Read(-1), (TRead{true, "500", "pw", "2029-09-09", GuestName, "250"}));
  ASSERT_TRUE(member_.WriteCard("501", "", "2030-10-10", "", -1)) << Log();
  EXPECT_EQ(Read(-1), (TRead{true, "501", "pw", "2030-10-10", GuestName, "250"}));
  EXPECT_FALSE(Read(11).Done) << "a sector with no record reads as a failure";
}

// The same device object is used throughout, so it has to find the card anew after each change and
// may not answer from what it read earlier.
TEST_F(PcscMember, NoCardFailsAndTheCardBackWorksAtTheNextCall) {
  EXPECT_FALSE(member_.WriteCard("1", "", "", "", -1));
  EXPECT_FALSE(Read(-1).Done);
  EXPECT_NE(Log().find("读卡器上没有卡"), std::string::npos) << Log();
  PutCard();
  EXPECT_TRUE(member_.WriteCard("1", "", "", "", -1)) << Log();
  TakeCard();
  EXPECT_FALSE(Read(-1).Done);
  PutCard();
  // The emulator keeps its blocks while it is off the reader, so the record written before is
  // still there.
  EXPECT_EQ(Read(-1), (TRead{true, "1", "", "", "", "0"}));
}

TEST_F(PcscMember, AWriteTheCardDoesNotKeepFails) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("1111", "pw", "", "", -1)) << Log();
  // The card now loses what is written to it, so only reading the record back can show that the
  // write did not happen.
  card_.DropUpdates(true);
  EXPECT_FALSE(member_.WriteCard("2222", "", "", "", -1));
  EXPECT_NE(Log().find("写入后读回的记录不一致"), std::string::npos) << Log();
  card_.DropUpdates(false);
  // The second write was aimed at the other copy, so the first record is intact.
  EXPECT_EQ(Read(-1), (TRead{true, "1111", "pw", "", "", "0"}));
}

// The card leaves when the n-th block update of a write arrives: afterwards it reads as before.
class PcscMemberPulled : public PcscMember, public ::testing::WithParamInterface<int> {};

TEST_P(PcscMemberPulled, MidWriteReadsAsBefore) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("1111", "old", "2030-01-01", "Old", -1)) << Log();
  // The second write fills the other copy, so both are valid. The third then overwrites the copy
  // holding 1111, and an interruption has to leave 2222 as the newest.
  ASSERT_TRUE(member_.WriteCard("2222", "", "", "", -1)) << Log();
  int updates = 0;
  // The second byte of a command is its instruction, and D6 is UPDATE BINARY; other commands are
  // not counted. The counter is captured by reference, so the condition must be cleared before
  // this test ends.
  card_.LeaveWhen([&updates, n = GetParam()](const TBytes& command) { return command[1] == 0xD6 && ++updates == n; });
  EXPECT_FALSE(member_.WriteCard("3333", "new", "2031-01-01", "New", -1));
  // The daemon must have seen the card leave before it is put back, or the next wait could be
  // satisfied by the old card.
  ASSERT_TRUE(daemon_.WaitForCard(false));
  card_.LeaveWhen({});
  PutCard();
  EXPECT_EQ(Read(-1), (TRead{true, "2222", "old", "2030-01-01", "Old", "0"}));
  // And the card takes the next write.
  EXPECT_TRUE(member_.WriteCard("4444", "", "", "", -1)) << Log();
  EXPECT_EQ(Read(-1).CardNo, "4444");
}

// The upper bound is exclusive: cases 1 to 6, one for each block of a copy. In case 6 five updates
// have gone before and the last block is missing.
INSTANTIATE_TEST_SUITE_P(AtUpdate, PcscMemberPulled, ::testing::Range(1, 7));

TEST_F(PcscMember, ACardPulledAtAnyOtherCommandFailsTheCallOnly) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("1111", "", "", "", -1)) << Log();
  // These are the other steps of a read: 82 loads the key into the reader, 86 authenticates a
  // sector with it and B0 reads a block.
  for (const uint8_t instruction : {0x82, 0x86, 0xB0}) {
    card_.LeaveWhen([instruction](const TBytes& command) { return command[1] == instruction; });
    EXPECT_FALSE(Read(-1).Done) << int(instruction);
    ASSERT_TRUE(daemon_.WaitForCard(false));
    // Without this the read below would send the card away again at the same instruction.
    card_.LeaveWhen({});
    PutCard();
    EXPECT_EQ(Read(-1).CardNo, "1111");
  }
}

// Works tells whether both the write and the read should succeed. Logged is the text expected in
// the log on failure and is not looked at when Works is true.
struct TKeyCase {
  const char* Name;
  std::string KeyFile;  // empty: none
  mode_t Mode;
  bool Works;
  std::string Logged;
};

class PcscMemberKeys : public PcscMember, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(PcscMemberKeys, CardWithOtherKeys) {
  GiveMemberSectorsKey(OtherKey);
  // The device already exists at this point, so the case with a matching file works only if the
  // key file is read after construction.
  if (!GetParam().KeyFile.empty()) WriteKeyFile(GetParam().KeyFile, GetParam().Mode);
  PutCard();
  EXPECT_EQ(member_.WriteCard("77", "", "", "", 11), GetParam().Works) << Log();
  EXPECT_EQ(Read(11).Done, GetParam().Works) << Log();
  const std::string log = Log();
  if (GetParam().Works)
    EXPECT_EQ(log.find("authenticating"), std::string::npos) << log;
  else
    EXPECT_NE(log.find(GetParam().Logged), std::string::npos) << log;
  // A refused key must not show up in the log either, in capital or small letters.
  EXPECT_EQ(log.find("1A2B"), std::string::npos) << log;
  EXPECT_EQ(log.find("1a2b"), std::string::npos) << log;
}

// Channel 11 begins at sector 5, whose first block is 5 * 4 = 20. The last case holds the right
// key and still fails, because the permissions rule out the file before its key is used.
INSTANTIATE_TEST_SUITE_P(
    KeyFiles, PcscMemberKeys,
    ::testing::Values(TKeyCase{"no_key_file", "", 0600, false,
                               "authenticating sector 5 with key A at block 20 refused (status 6300)"},
                      TKeyCase{"matching_key_file", "1a2b3c4d5e6f\n", 0600, true, ""},
                      TKeyCase{"other_key_in_the_file", "FFFFFFFFFFFE", 0600, false,
                               "authenticating sector 5 with key A at block 20 refused (status 6300)"},
                      TKeyCase{"matching_key_others_may_read", "1A2B3C4D5E6F", 0644, false, "permissions 0644"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PcscMember, NoServiceFailsAndARestartedServiceWorksAtTheNextCall) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("9", "", "", "", -1)) << Log();
  daemon_.Stop();
  EXPECT_FALSE(Read(-1).Done);
  EXPECT_FALSE(member_.Status().Error.empty());
  daemon_.Restart();
  // The card was connected to the daemon that was stopped, so it is taken off and inserted again
  // with the restarted one.
  card_.Remove();
  PutCard();
  EXPECT_EQ(Read(-1).CardNo, "9") << Log();
}

// What a card call against a service that does not answer may take beyond its deadline on a
// loaded machine.
constexpr std::chrono::seconds Margin{3};

// Runs call while the test's pcscd is frozen (SIGSTOP). The freeze ends when the call returns,
// or once it has taken longer than within, when it has shown that it waits for a service that
// does not answer beyond its deadline.
template <typename TCall>
auto WhileFrozen(TPcscDaemon& daemon, std::chrono::milliseconds within, TCall call) {
  // A stopped process keeps its sockets open, so a client meets silence and not a closed
  // connection. This is a different failure from Stop, which the previous test covers.
  kill(daemon.Pid(), SIGSTOP);
  // The call runs in its own thread so that this one can time it and wake the daemon.
  auto result = std::async(std::launch::async, call);
  const bool returned = result.wait_for(within) == std::future_status::ready;
  // The daemon is resumed before get, since a call without a working deadline would otherwise keep
  // the test waiting forever.
  kill(daemon.Pid(), SIGCONT);
  EXPECT_TRUE(returned) << "the call waited for the frozen pcscd beyond its deadline";
  return result.get();
}

TEST_F(PcscMember, AFrozenServiceFailsEachCallAtItsDeadlineAndTheServiceBackWorks) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("9", "", "", "", -1)) << Log();
  // Two card calls, one after the other: each ends by its own deadline.
  const auto [wrote, read] = WhileFrozen(daemon_, 2 * PcscCallLimit + Margin, [&] {
    // The limit is 3 s, so the two calls together may take 2 * 3 s plus the margin of 3 s, 9 s in
    // all.
    const bool wrote = member_.WriteCard("10", "", "", "", -1);
    return std::pair(wrote, Read(-1).Done);
  });
  EXPECT_FALSE(wrote);
  EXPECT_FALSE(read);
  EXPECT_NE(Log().find("the smart-card service did not answer within 3 s"), std::string::npos) << Log();
  // The failed write of 10 must not reach the card late, once the daemon runs again.
  EXPECT_EQ(Read(-1), (TRead{true, "9", "", "", "", "0"})) << Log();
}

// Requests that come together while the service is frozen queue for the device, yet each is
// answered by its own deadline, not one deadline after another.
TEST_F(PcscMember, ConcurrentCallsAgainstAFrozenServiceEachEndByTheirDeadline) {
  PutCard();
  ASSERT_TRUE(member_.WriteCard("9", "", "", "", -1)) << Log();
  // Four calls waiting one after another would need 4 * 3 = 12 s, more than the 9 s allowed here.
  const auto longest = WhileFrozen(daemon_, PcscCallLimit + 2 * Margin, [&] {
    std::vector<std::future<std::chrono::steady_clock::duration>> calls;
    for (int i = 0; i < 4; ++i)
      calls.push_back(std::async(std::launch::async, [&] {
        // The clock starts inside the thread, so a call's time includes its wait for the device
        // but not the time until the loop below collects it.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Read(-1).Done);
        return std::chrono::steady_clock::now() - start;
      }));
    std::chrono::steady_clock::duration longest{};
    for (auto& call : calls) longest = std::max(longest, call.get());
    return longest;
  });
  // The stricter bound: 3 s plus one margin for the slowest call, where even two full deadlines in
  // a row would already come to 6 s.
  EXPECT_LT(longest, PcscCallLimit + Margin);
  EXPECT_EQ(Read(-1), (TRead{true, "9", "", "", "", "0"})) << Log();
}

// A device that ends while the service does not answer (the program ends) ends all the same: it
// waits for its call still inside the service at most PcscCallLimit, then leaves the call its
// thread, which ends it once the service answers.
TEST_F(PcscMember, ADeviceEndsWhileTheServiceDoesNotAnswer) {
  auto member = std::make_unique<TPcscMember>(folder_.Folder(), "", log_);
  PutCard();
  ASSERT_TRUE(member->WriteCard("9", "", "", "", -1)) << Log();
  const bool read = WhileFrozen(daemon_, 2 * PcscCallLimit + Margin, [&] {
    const bool done = Read(-1, member.get()).Done;
    member.reset();
    return done;
  });
  EXPECT_FALSE(read);
  EXPECT_EQ(Read(-1), (TRead{true, "9", "", "", "", "0"})) << Log();
}

// A read that spent most of its time limit waiting for the device (its options dialog held it)
// gets only what is left when the service then stops answering: it ends by its own deadline, not
// a full limit after it took the device.
TEST_F(PcscMember, AReadThatWaitedForTheDeviceEndsByItsOwnDeadlineWhenTheServiceThenFreezes) {
  constexpr std::chrono::milliseconds SmallMargin{1000};
  std::promise<void> holding;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  TPcscMember member(folder_.Folder(), "", log_, [&](TPcscMember&) {
    holding.set_value();
    released.wait();
  });
  PutCard();
  ASSERT_TRUE(member.WriteCard("9", "", "", "", -1)) << Log();  // its connection to the service is made
  std::thread dialog([&] { member.ShowOptions(); });
  holding.get_future().wait();

  const auto start = std::chrono::steady_clock::now();
  auto read = std::async(std::launch::async, [&] { return Read(-1, &member).Done; });
  // The dialog keeps the device for most of the read's limit (another caller's time, not a wait
  // for a thread); then the service stops answering and the device is let go.
  std::this_thread::sleep_until(start + PcscCallLimit - std::chrono::milliseconds(500));
  kill(daemon_.Pid(), SIGSTOP);
  release.set_value();
  const bool returned = read.wait_until(start + PcscCallLimit + SmallMargin) == std::future_status::ready;
  const auto took = std::chrono::steady_clock::now() - start;
  kill(daemon_.Pid(), SIGCONT);
  dialog.join();

  EXPECT_TRUE(returned) << "the read ran " << std::chrono::duration<double>(took).count()
                        << " s, past its deadline";
  EXPECT_FALSE(read.get());
  EXPECT_EQ(Read(-1, &member).CardNo, "9") << Log();
}

TEST_F(PcscMember, ReaderSettingPicksTheReaderByPartOfItsName) {
  // The first 14 characters are enough to choose the reader, while the status reports its full
  // name. Both devices write to the fixture's log.
  TPcscMember named(folder_.Folder(), daemon_.ReaderName().substr(0, 14), log_);
  TPcscMember absent(folder_.Folder(), "No Such Reader", log_);
  // A reader that is there without a card, and one that is not there at all, are told apart.
  EXPECT_FALSE(named.WriteCard("5", "", "", "", -1));
  EXPECT_NE(Log().find("名称含 \"" + daemon_.ReaderName().substr(0, 14) + "\" 的读卡器上没有卡"), std::string::npos)
      << Log();
  PutCard();
  EXPECT_TRUE(named.WriteCard("5", "", "", "", -1)) << Log();
  EXPECT_FALSE(absent.WriteCard("5", "", "", "", -1));
  EXPECT_NE(Log().find("没有名称含 \"No Such Reader\" 的读卡器"), std::string::npos) << Log();
  const TPcscMemberStatus status = named.Status();
  EXPECT_EQ(status.ChosenReader, daemon_.ReaderName());
  EXPECT_EQ(status.CardUid, "04A1B2C3");
}

TEST_F(PcscMember, BeepsOnTheCardsReaderAndIgnoresNoCard) {
  member_.Beep();
  // Without a card the call neither throws nor leaves a beep to be made up for later.
  EXPECT_EQ(card_.Beeps(), 0);
  PutCard();
  member_.OpenPort();
  member_.Beep();
  member_.ClosePort();
  EXPECT_EQ(card_.Beeps(), 1);
  EXPECT_TRUE(member_.WriteCard("6", "", "", "", -1)) << "after ClosePort a call connects again: " << Log();
}

}  // namespace
