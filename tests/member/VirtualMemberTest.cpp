/*
 * Drives a TVirtualMember in a temporary folder, where text files stand for the hardware:
 * member.txt is the card on the device, member-fail.txt names the operations that are to fail, and
 * member.log receives the journal. Most cases lay out these files, make a call, then compare its
 * result with the card file or the journal. The files hold UTF-8 while the values passed to and
 * from the device are in the ANSI code page, hence Utf8ToAnsi on one side and Utf8 on the other. A
 * new folder for each case lets the journal be compared as a whole.
 */
#include "member/VirtualMemberUnit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/CodePage.h"
#include "platform/DeviceTextFiles.h"

namespace {

// A u8 literal is made of char8_t in C++20 and does not convert to std::string, so its bytes are
// copied one by one, unchanged.
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The five texts a read gives, in the order of ReadCard's out-values.
struct TCard {
  std::string CardNo, Password, ExpireDate, GuestName, Score;
  // Compares the five texts at once; TCard{}, all texts empty, is what a read that finds no card
  // must leave.
  bool operator==(const TCard&) const = default;
};

// Channel=11 differs from the -1 that Read passes by default, so the reads of this card also show
// that the channel does not select. The comment and the blank line are skipped by a read and are
// gone after a successful write.
const std::string FullCard = Utf8(
    u8"# the card on the device\n"
    u8"CardNo=8001\n"
    u8"\n"
    u8"Password=pw1\n"
    u8"ExpireDate=2030-12-31\n"
    u8"GuestName=张三\n"
    u8"Score=150\n"
    u8"Channel=11\n");

class VirtualMember : public testing::Test {
 protected:
  // The texts go straight into card even when the result is false, so a case can check what a
  // failed read left there.
  bool Read(TCard& card, bool requestFlag = true, int32_t channel = -1) {
    return device_.ReadCard(requestFlag, card.CardNo, card.Password, card.ExpireDate, card.GuestName,
                            card.Score, channel);
  }
  void WriteFile(const std::string& name, const std::string& bytes) { WriteFileBytes(folder_ / name, bytes); }
  std::string ReadFile(const std::string& name) const { return ReadFileBytes(folder_ / name); }
  std::string Journal() const { return ReadFile("member.log"); }

  // Declared before device_, whose initialiser needs the folder; members are also destroyed in
  // reverse, so the device ends before its folder.
  TTempFolder folder_;
  std::vector<std::string> optionsShown_;  // the card file of each options dialog shown
  // The callback takes the place of the options dialog: it notes the card file it was given and
  // returns at once.
  TVirtualMember device_{folder_.Folder(),
                         [this](const TVirtualDeviceFiles& files) { optionsShown_.push_back(files.CardFile()); }};
};

TEST_F(VirtualMember, NoCardFileMeansNoCard) {
  // The stale texts show that a read without a card clears the out-values rather than leaving them
  // alone.
  TCard card{"stale", "stale", "stale", "stale", "stale"};
  EXPECT_FALSE(Read(card));
  EXPECT_EQ(card, TCard{});
  // The fields are the operation, the request flag, the five texts, the channel and the result:
  // here five empty texts, -1 and 0 for failure.
  EXPECT_EQ(Journal(), "ReadCard\t1\t\t\t\t\t\t-1\t0\n");
}

TEST_F(VirtualMember, ReadGivesTheCardsTextsInTheCodePageWhateverTheChannel) {
  WriteFile("member.txt", FullCard);
  TCard card;
  EXPECT_TRUE(Read(card, false, -1));
  EXPECT_EQ(card, (TCard{"8001", "pw1", "2030-12-31", Utf8ToAnsi(u8"张三"), "150"}));
  EXPECT_EQ(Journal(), Utf8(u8"ReadCard\t0\t8001\tpw1\t2030-12-31\t张三\t150\t-1\t1\n"));
}

TEST_F(VirtualMember, MissingKeysReadAsEmptyTexts) {
  // The blanks around 12-34 and the CR before the line feed are not part of the value. Score,
  // present but empty, reads the same as the keys that are absent.
  WriteFile("member.txt", "CardNo= 12-34 \r\nScore=\n");
  TCard card;
  EXPECT_TRUE(Read(card, true, 11));
  EXPECT_EQ(card, (TCard{"12-34", "", "", "", ""}));
}

// A member.txt the device cannot read is an error; the journal gives its reason after the failed
// result, so that a person finds why a request got no reply.
TEST_F(VirtualMember, MalformedCardFileIsAnErrorJournaledWithItsReason) {
  WriteFile("member.txt", "CardNo=1\njust text\n");
  TCard card;
  std::string reason;
  // Caught by hand instead of with EXPECT_THROW because the reason is needed to build the expected
  // journal line. If nothing is thrown, reason stays empty and the assertion below ends the case.
  try {
    Read(card);
  } catch (const EKeyValueFileError& error) {
    reason = error.what();
  }
  ASSERT_NE(reason.find("just text"), std::string::npos) << reason;
  EXPECT_EQ(Journal(), "ReadCard\t1\t\t\t\t\t\t-1\t0\t" + JournalField(reason) + "\n");
}

// A new card gets the channel of the call but no Score line, as WriteCard has no score to give.
TEST_F(VirtualMember, WriteMakesANewCardWithWhatWasWritten) {
  EXPECT_TRUE(device_.WriteCard(Utf8ToAnsi(u8"会员8"), "v2", "v3", Utf8ToAnsi(u8"值"), 11));
  EXPECT_EQ(ReadFile("member.txt"), Utf8(u8"CardNo=会员8\nPassword=v2\nExpireDate=v3\nGuestName=值\nChannel=11\n"));
  EXPECT_EQ(Journal(), Utf8(u8"WriteCard\t会员8\tv2\tv3\t值\t11\t1\n"));
}

TEST_F(VirtualMember, AWrittenCardReadsBackAsWritten) {
  WriteFile("member.txt", FullCard);
  EXPECT_TRUE(device_.WriteCard("WEB-777", "4321", "2031-01-31", Utf8ToAnsi(u8"李四"), -1));
  TCard card;
  EXPECT_TRUE(Read(card));
  // The score is the card's own: a write never sets it.
  EXPECT_EQ(card, (TCard{"WEB-777", "4321", "2031-01-31", Utf8ToAnsi(u8"李四"), "150"}));
}

// The file holds one key to a line, so a line break cannot be stored in a value. The refusal
// covers the whole write: the valid number 9002 is not stored either.
TEST_F(VirtualMember, APasswordWithALineBreakFailsTheWriteAndKeepsTheCard) {
  WriteFile("member.txt", FullCard);
  EXPECT_FALSE(device_.WriteCard("9002", "pw\nx", "", "", -1));
  EXPECT_EQ(ReadFile("member.txt"), FullCard);
}

// An empty argument means keep: password, date and name stay, while CardNo and Channel take the
// values of the call, so 11 becomes -1. Score and the unknown Extra survive as well.
TEST_F(VirtualMember, WriteKeepsTheCardsOtherKeysAndReadGivesThemBack) {
  WriteFile("member.txt", FullCard + "Extra=kept\n");
  EXPECT_TRUE(device_.WriteCard("9002", "", "", "", -1));
  EXPECT_EQ(ReadFile("member.txt"), Utf8(u8"CardNo=9002\nPassword=pw1\nExpireDate=2030-12-31\n"
                                         u8"GuestName=张三\nScore=150\nChannel=-1\nExtra=kept\n"));

  TCard card;
  EXPECT_TRUE(Read(card));
  EXPECT_EQ(card, (TCard{"9002", "pw1", "2030-12-31", Utf8ToAnsi(u8"张三"), "150"}));
  EXPECT_EQ(Journal(), Utf8(u8"WriteCard\t9002\t\t\t\t-1\t1\n"
                            u8"ReadCard\t1\t9002\tpw1\t2030-12-31\t张三\t150\t-1\t1\n"));
}

struct TUnstorableCase {
  const char* Name;
  std::string CardNo;
  // Line breaks appear as backslash escapes, which keeps a journal entry on one line whatever the
  // text holds.
  std::string Journaled;  // the card number as the journal shows it
};

class VirtualMemberUnstorable : public VirtualMember, public testing::WithParamInterface<TUnstorableCase> {};

// A card number that member.txt cannot hold as given fails the write: the card stays as it was
// and the journal says why.
TEST_P(VirtualMemberUnstorable, FailsTheWriteAndKeepsTheCard) {
  WriteFile("member.txt", FullCard);
  EXPECT_FALSE(device_.WriteCard(GetParam().CardNo, "", "", "", -1));
  EXPECT_EQ(ReadFile("member.txt"), FullCard);
  EXPECT_EQ(Journal(), "WriteCard\t" + GetParam().Journaled + "\t\t\t\t-1\t0\tcannot store CardNo: a line break\n");
}

// Stored as given, the first number would become two lines, CardNo=1 and a password of x. A CR at
// the end would be lost when the line is read back, so it is refused too.
INSTANTIATE_TEST_SUITE_P(
    CardNumbers, VirtualMemberUnstorable,
    testing::Values(TUnstorableCase{"LineFeed", "1\nPassword=x", "1\\nPassword=x"},
                    TUnstorableCase{"CarriageReturnAtTheEnd", "8001\r", "8001\\r"},
                    TUnstorableCase{"CrLfFirst", "\r\n8001", "\\r\\n8001"}),
    [](const testing::TestParamInfo<TUnstorableCase>& info) { return info.param.Name; });

TEST_F(VirtualMember, FailedWriteLeavesTheCardAsItWas) {
  WriteFile("member.txt", FullCard);
  // The comment line is skipped and the blanks around WriteCard do not count. The journal line of
  // such a failure ends with the result 0 and carries no reason.
  WriteFile("member-fail.txt", "# make writes fail\n  WriteCard  \n");
  EXPECT_FALSE(device_.WriteCard("9002", "", "", "", 11));
  EXPECT_EQ(ReadFile("member.txt"), FullCard);
  EXPECT_EQ(Journal(), "WriteCard\t9002\t\t\t\t11\t0\n");
}

TEST_F(VirtualMember, FailedWriteWithoutCardMakesNone) {
  WriteFile("member-fail.txt", "WriteCard\n");
  EXPECT_FALSE(device_.WriteCard("9002", "", "", "", 11));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "member.txt"));
}

// A failure asked for in member-fail.txt changes only the result: the card is still read and its
// texts are both returned and journaled.
TEST_F(VirtualMember, FailedReadStillFillsTheOutValuesFromTheCard) {
  WriteFile("member.txt", FullCard);
  WriteFile("member-fail.txt", "ReadCard\n");
  TCard card;
  EXPECT_FALSE(Read(card));
  EXPECT_EQ(card, (TCard{"8001", "pw1", "2030-12-31", Utf8ToAnsi(u8"张三"), "150"}));
  EXPECT_EQ(Journal(), Utf8(u8"ReadCard\t1\t8001\tpw1\t2030-12-31\t张三\t150\t-1\t0\n"));
}

// One device sees each change of member-fail.txt at its next call, so the file must not be read
// once and remembered.
TEST_F(VirtualMember, FailureLastsWhileItsLineIsThere) {
  WriteFile("member.txt", FullCard);
  TCard card;
  WriteFile("member-fail.txt", "ReadCard\nWriteCard\n");
  EXPECT_FALSE(Read(card));
  EXPECT_FALSE(device_.WriteCard("1", "", "", "", -1));
  WriteFile("member-fail.txt", "WriteCard\n");
  EXPECT_TRUE(Read(card));
  EXPECT_FALSE(device_.WriteCard("1", "", "", "", -1));
  std::filesystem::remove(folder_ / "member-fail.txt");
  EXPECT_TRUE(device_.WriteCard("1", "", "", "", -1));
}

struct TFailLinesCase {
  const char* Name;
  std::string Lines;
  bool ReadFails;
  bool WriteFails;
};

class VirtualMemberFailLines : public VirtualMember, public testing::WithParamInterface<TFailLinesCase> {};

// The expected results are negated because both calls return true for success.
TEST_P(VirtualMemberFailLines, OnlyLinesNamingAnOperationMakeItFail) {
  WriteFile("member.txt", FullCard);
  WriteFile("member-fail.txt", GetParam().Lines);
  TCard card;
  EXPECT_EQ(Read(card), !GetParam().ReadFails);
  EXPECT_EQ(device_.WriteCard("1", "", "", "", -1), !GetParam().WriteFails);
}

// A line counts only when the whole of it, without surrounding blanks or CR, is the operation's
// name in the same case. Hence "ReadCard WriteCard" on one line names neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualMemberFailLines,
    testing::Values(TFailLinesCase{"Empty", "", false, false},
                    TFailLinesCase{"OtherOperations", "Beep\nOpenPort\nIssueCard\n", false, false},
                    TFailLinesCase{"OtherCase", "readcard\nWRITECARD\n", false, false},
                    TFailLinesCase{"CommentedOut", "# ReadCard\n#WriteCard\n", false, false},
                    TFailLinesCase{"PartOfALine", "ReadCard WriteCard\n", false, false},
                    TFailLinesCase{"ReadOnly", "ReadCard\n", true, false},
                    TFailLinesCase{"BothWithCrLf", "WriteCard\r\nReadCard\r\n", true, true}),
    [](const testing::TestParamInfo<TFailLinesCase>& info) { return info.param.Name; });

// A folder in the place of member.txt is no card to a read, which returns false, but an error to a
// write, which throws and journals the reason.
TEST_F(VirtualMember, CardFileThatIsAFolderCountsAsMissingAndIsNotReplaced) {
  std::filesystem::create_directory(folder_ / "member.txt");
  TCard card;
  EXPECT_FALSE(Read(card));
  std::string reason;
  try {
    device_.WriteCard("1", "", "", "", -1);
  } catch (const EKeyValueFileError& error) {
    reason = error.what();
  }
  ASSERT_FALSE(reason.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "member.txt"));
  EXPECT_EQ(Journal(), "ReadCard\t1\t\t\t\t\t\t-1\t0\nWriteCard\t1\t\t\t\t-1\t0\t" + JournalField(reason) +
                           "\n");
}

TEST_F(VirtualMember, CardFileOver64KiBCountsAsMissingAndIsNotReplaced) {
  // The content is well formed, so its size alone decides: 14 bytes before the x's, 65536 of them
  // and a line feed make 65551, 15 over the limit.
  const std::string huge = "CardNo=8001\n# " + std::string(64 * 1024, 'x') + "\n";
  WriteFile("member.txt", huge);
  TCard card;
  EXPECT_FALSE(Read(card));
  EXPECT_EQ(card, TCard{});
  EXPECT_THROW(device_.WriteCard("1", "", "", "", -1), EKeyValueFileError);
  EXPECT_EQ(ReadFile("member.txt"), huge);
}

TEST_F(VirtualMember, CardFileOfExactly64KiBIsRead) {
  std::string text = "CardNo=8001\n# ";
  // The size is taken before anything is appended: 65536 - 14 - 1 gives 65521 x's, and the line
  // feed brings the file to exactly the limit, which is still accepted.
  text += std::string(64 * 1024 - text.size() - 1, 'x') + "\n";
  ASSERT_EQ(text.size(), 64u * 1024u);
  WriteFile("member.txt", text);
  TCard card;
  EXPECT_TRUE(Read(card));
  EXPECT_EQ(card.CardNo, "8001");
}

// With nothing readable to name a failure, both operations succeed as if the file were absent.
TEST_F(VirtualMember, FailFileThatIsAFolderCountsAsMissing) {
  WriteFile("member.txt", FullCard);
  std::filesystem::create_directory(folder_ / "member-fail.txt");
  TCard card;
  EXPECT_TRUE(Read(card));
  EXPECT_TRUE(device_.WriteCard("1", "", "", "", -1));
}

// These calls take no arguments and journal their bare names, without a result field. None of them
// creates a card.
TEST_F(VirtualMember, PortAndBeepOnlyJournalAndOptionsShowTheDialog) {
  device_.OpenPort();
  device_.Beep();
  device_.ClosePort();
  device_.ShowOptions();
  EXPECT_EQ(optionsShown_, std::vector<std::string>{(folder_ / "member.txt").string()});
  EXPECT_EQ(Journal(), "OpenPort\nBeep\nClosePort\nShowOptions\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "member.txt"));
}

// Without a callback the call must still return normally and be journaled.
TEST(VirtualMemberWithoutDialog, ShowOptionsShowsNothing) {
  TTempFolder folder;
  TVirtualMember device(folder.Path().string());
  device.ShowOptions();
  EXPECT_EQ(ReadFileBytes(folder / "member.log"), "ShowOptions\n");
}

TEST(VirtualMemberJournal, UnwritableJournalDoesNotFailTheCall) {
  TTempFolder folder;
  // A folder of that name keeps the journal from being opened as a file.
  std::filesystem::create_directory(folder / "member.log");
  WriteFileBytes(folder / "member.txt", "CardNo=5\n");
  TVirtualMember device(folder.Folder());
  std::string cardNo, password, expireDate, guestName, score;
  EXPECT_TRUE(device.ReadCard(false, cardNo, password, expireDate, guestName, score, -1));
  EXPECT_EQ(cardNo, "5");
}

}  // namespace
