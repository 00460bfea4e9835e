/*
 * Drives a virtual card encoder in a temporary folder through the calls a real device would get,
 * then checks the files it leaves behind. The encoder's state is one key-value file, encoder.txt,
 * holding the last number issued and the card now on it; encoder-fail.txt makes named operations
 * fail, and encoder.log gets a line per call. Tests seed these files, call the device and compare
 * returned values, stored bytes and journal text. Parameterised suites run the same body over
 * tables of starting states, so a new case is usually one more table row.
 */
#include "doorlock/VirtualDoorlockUnit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/CodePage.h"
#include "platform/DateTimeUnit.h"
#include "platform/DeviceTextFiles.h"

namespace {

namespace fs = std::filesystem;

// In C++20 a u8 literal is made of char8_t and does not convert to std::string; copying its bytes
// lets it be compared with file contents.
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The fields run from year down to milliseconds. The result is a double counting days, the form in
// which the device takes its times.
const double CheckIn = EncodeOleDateTime({2024, 5, 3, 14, 20, 0, 0});
const double CheckOut = EncodeOleDateTime({2024, 5, 5, 12, 0, 0, 0});

// GoogleTest builds a new fixture for each test, so no card number or journal line carries over
// from one to the next. Member order matters: the device needs the folder's path when it is
// constructed and its callback uses the vector, so both are declared before it and destroyed after
// it.
class VirtualDoorlock : public testing::Test {
 protected:
  // The card of room 1-02-203 for a guest, as the request handler passes it.
  bool Issue(int64_t& cardNo, bool isCopy = false) {
    // Both check-in arguments get the same time, and so do both check-out arguments. The journal
    // therefore shows four time columns, while encoder.txt keeps a single pair.
    return device_.IssueCard("REG1", "1", "02", "203", "Guest", CheckIn, CheckIn, CheckOut, CheckOut, isCopy, cardNo);
  }
  void WriteFile(const std::string& name, const std::string& bytes) { WriteFileBytes(folder_ / name, bytes); }
  std::string ReadFile(const std::string& name) const { return ReadFileBytes(folder_ / name); }
  std::string Journal() const { return ReadFile("encoder.log"); }

  TTempFolder folder_;
  std::vector<std::string> optionsShown_;  // the card file of each options dialog shown
  // The callback stands in for an options dialog: it records the card file's path, so ShowOptions
  // can be tested without a window.
  TVirtualDoorlock device_{folder_.Folder(),
                           [this](const TVirtualDeviceFiles& files) { optionsShown_.push_back(files.CardFile()); }};
};

TEST_F(VirtualDoorlock, FirstCardIsNumberOneAndLiesOnTheEncoder) {
  int64_t cardNo = 0;
  EXPECT_TRUE(Issue(cardNo));
  EXPECT_EQ(cardNo, 1);
  // The whole text is compared, so the order of the keys is fixed too. Times are stored to the
  // second here, whereas the journal gives milliseconds.
  EXPECT_EQ(ReadFile("encoder.txt"),
            "LastCardNo=1\nCardNo=1\nRegisterId=REG1\nBuildingCode=1\nFloorCode=02\nRoomCode=203\nGuestName=Guest\n"
            "CheckInTime=2024-05-03 14:20:00\nCheckOutTime=2024-05-05 12:00:00\nIsCopy=0\n");
  // After the operation and its ten arguments come the card number and then the result, which is 1
  // for success. Counted from zero these are fields 11 and 12, on which later tests rely.
  EXPECT_EQ(Journal(),
            "IssueCard\tREG1\t1\t02\t203\tGuest\t2024-05-03 14:20:00.000\t2024-05-03 14:20:00.000\t"
            "2024-05-05 12:00:00.000\t2024-05-05 12:00:00.000\t0\t1\t1\n");
}

struct TNumberingCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold letters,
  // digits or underscores.
  const char* name;
  std::string encoderText;
  int64_t expected;
};

class VirtualDoorlockNumbering : public VirtualDoorlock, public testing::WithParamInterface<TNumberingCase> {};

// The new number is LastCardNo plus one, and a file without that key starts at 1. Issuing with
// isCopy set shows that a copy takes a fresh number as well.
TEST_P(VirtualDoorlockNumbering, NewCardFollowsTheLastNumberIssued) {
  WriteFile("encoder.txt", GetParam().encoderText);
  int64_t cardNo = 0;
  EXPECT_TRUE(Issue(cardNo, true));
  EXPECT_EQ(cardNo, GetParam().expected);
  const auto keys = ReadKeyValueFile((folder_ / "encoder.txt").string());
  // Stops the test here if the file could not be read, since the lines below dereference the
  // optional.
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(keys->at("LastCardNo"), std::to_string(GetParam().expected));
  EXPECT_EQ(keys->at("CardNo"), std::to_string(GetParam().expected));
  EXPECT_EQ(keys->at("IsCopy"), "1");
}

// In the replaced-card row LastCardNo is 9 and CardNo is 7: the answer 10 shows that counting goes
// on from the last number, not from the card present. Negative numbers follow the same rule, -3
// giving -2.
INSTANTIATE_TEST_SUITE_P(
    Encoders, VirtualDoorlockNumbering,
    testing::Values(TNumberingCase{"EmptyFile", "", 1},
                    TNumberingCase{"NoCardYet", "LastCardNo=41\n", 42},
                    TNumberingCase{"CardOnTheEncoderIsReplaced", "# encoder\nLastCardNo=9\nCardNo=7\nRoomCode=101\n", 10},
                    TNumberingCase{"NegativeNumbers", "LastCardNo=-3\n", -2}),
    [](const testing::TestParamInfo<TNumberingCase>& info) { return info.param.name; });

// Erasing takes the card away but not the count, so the issue after it gets 3 and does not use 2
// again.
TEST_F(VirtualDoorlock, CardsAreNumberedOnAcrossIssuesAndErasures) {
  int64_t first = 0, second = 0, third = 0;
  EXPECT_TRUE(Issue(first));
  EXPECT_TRUE(Issue(second));
  EXPECT_TRUE(device_.EraseCard());
  EXPECT_TRUE(Issue(third));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 3);
}

TEST_F(VirtualDoorlock, OtherKeysOfTheEncoderAreKept) {
  WriteFile("encoder.txt", "Note=kept\nLastCardNo=4\nCardNo=4\n");
  int64_t cardNo = 0;
  EXPECT_TRUE(Issue(cardNo));
  // Note was the first line before the issue and is now the last: the encoder writes its own keys
  // first and puts those it does not know behind them.
  EXPECT_TRUE(ReadFile("encoder.txt").ends_with("IsCopy=0\nNote=kept\n"));
  EXPECT_TRUE(device_.EraseCard());
  // LastCardNo was 4, the issue made it 5, and the erasure kept that along with the foreign key.
  EXPECT_EQ(ReadFile("encoder.txt"), "LastCardNo=5\nNote=kept\n");
}

TEST_F(VirtualDoorlock, ReadGivesTheNumberOfTheCard) {
  WriteFile("encoder.txt", "LastCardNo=42\nCardNo=42\nRoomCode=203\n");
  int64_t cardNo = 0;
  EXPECT_TRUE(device_.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 42);
  EXPECT_EQ(Journal(), "ReadCard\t42\t1\n");
}

struct TNoCardCase {
  const char* name;
  // Works on the folder instead of supplying file text, because some states, such as no file or a
  // directory of that name, cannot be written as text.
  std::function<void(const TTempFolder&)> prepare;
};

class VirtualDoorlockNoCard : public VirtualDoorlock, public testing::WithParamInterface<TNoCardCase> {};

TEST_P(VirtualDoorlockNoCard, ReadAndEraseFailAndChangeNothing) {
  GetParam().prepare(folder_);
  // Where encoder.txt is absent or a directory there are no bytes to compare, so the test then
  // checks just that no regular file has appeared.
  const bool wasFile = fs::is_regular_file(folder_ / "encoder.txt");
  const std::string before = wasFile ? ReadFile("encoder.txt") : "";
  int64_t cardNo = 0;
  EXPECT_FALSE(device_.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 0);
  EXPECT_FALSE(device_.EraseCard());
  EXPECT_EQ(fs::is_regular_file(folder_ / "encoder.txt"), wasFile);
  if (wasFile) {
    EXPECT_EQ(ReadFile("encoder.txt"), before);
  }
  // ReadCard journals a card number before its result; EraseCard has no number and journals the
  // result alone.
  EXPECT_EQ(Journal(), "ReadCard\t0\t0\nEraseCard\t0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, VirtualDoorlockNoCard,
    testing::Values(
        TNoCardCase{"NoFile", [](const TTempFolder&) {}},
        TNoCardCase{"ErasedCard", [](const TTempFolder& folder) { WriteFileBytes(folder / "encoder.txt", "LastCardNo=8\n"); }},
        TNoCardCase{"Folder", [](const TTempFolder& folder) { fs::create_directory(folder / "encoder.txt"); }},
        TNoCardCase{"HugeFile",
                    [](const TTempFolder& folder) {
                      // The x's alone fill MaxSmallFileSize, and the other 11 bytes push the file
                      // past it. The valid CardNo=5 at the top must not be reported, as the file
                      // as a whole counts as missing.
                      WriteFileBytes(folder / "encoder.txt", "CardNo=5\n#" + std::string(MaxSmallFileSize, 'x') + "\n");
                    }}),
    [](const testing::TestParamInfo<TNoCardCase>& info) { return info.param.name; });

// Starts with all the keys an issue writes, so that one left behind by the erasure would show up
// in the exact comparison.
TEST_F(VirtualDoorlock, EraseTakesTheCardOffAndKeepsTheLastNumber) {
  WriteFile("encoder.txt", "LastCardNo=42\nCardNo=42\nRegisterId=R\nBuildingCode=1\nFloorCode=2\nRoomCode=3\n"
                           "GuestName=G\nCheckInTime=2024-05-03 14:20:00\nCheckOutTime=2024-05-05 12:00:00\nIsCopy=0\n");
  EXPECT_TRUE(device_.EraseCard());
  EXPECT_EQ(ReadFile("encoder.txt"), "LastCardNo=42\n");
  int64_t cardNo = 0;
  EXPECT_FALSE(device_.ReadCard(cardNo));
  EXPECT_EQ(Journal(), "EraseCard\t1\nReadCard\t0\t0\n");
}

// Reading treats a directory or an oversized file as no card and returns false. Issuing has to
// throw instead: taking the file as missing would restart the numbering at 1 and overwrite what is
// there.
TEST_F(VirtualDoorlock, EncoderThatCountsAsMissingIsNeverReplaced) {
  fs::create_directory(folder_ / "encoder.txt");
  int64_t cardNo = 0;
  EXPECT_THROW(Issue(cardNo), EKeyValueFileError);
  EXPECT_EQ(cardNo, 0);
  EXPECT_TRUE(fs::is_directory(folder_ / "encoder.txt"));

  // The empty directory has to go first, since a file of the same name cannot be written while it
  // exists.
  fs::remove(folder_ / "encoder.txt");
  const std::string huge = "LastCardNo=5\n#" + std::string(MaxSmallFileSize, 'x') + "\n";
  WriteFile("encoder.txt", huge);
  EXPECT_THROW(Issue(cardNo), EKeyValueFileError);
  EXPECT_EQ(ReadFile("encoder.txt"), huge);
  EXPECT_EQ(cardNo, 0);
}

struct TFailureCase {
  const char* name;
  std::string operation;
  // Calls through the base class, with one signature for all three operations. EraseCard has no
  // card number to give, so its row ignores that argument.
  std::function<bool(TBaseDoorlock&, int64_t&)> call;
};

class VirtualDoorlockFailure : public VirtualDoorlock, public testing::WithParamInterface<TFailureCase> {};

TEST_P(VirtualDoorlockFailure, LineNamingTheOperationMakesItFailWhileItIsThere) {
  const std::string card = "LastCardNo=7\nCardNo=7\nRoomCode=203\n";
  WriteFile("encoder.txt", card);
  // The comment line, the leading blanks, and the trailing space and carriage return must not keep
  // the operation's name from being recognised.
  WriteFile("encoder-fail.txt", "# failures\n  " + GetParam().operation + " \r\n");
  int64_t cardNo = 0;
  EXPECT_FALSE(GetParam().call(device_, cardNo));
  EXPECT_EQ(cardNo, 0);
  EXPECT_EQ(ReadFile("encoder.txt"), card);

  // The same device object succeeds once the file is gone, so the failure list must be looked up
  // at the call and not remembered from an earlier one.
  fs::remove(folder_ / "encoder-fail.txt");
  EXPECT_TRUE(GetParam().call(device_, cardNo));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, VirtualDoorlockFailure,
    testing::Values(
        TFailureCase{"IssueCard", "IssueCard",
                     [](TBaseDoorlock& device, int64_t& cardNo) {
                       return device.IssueCard("", "1", "2", "3", "Test", CheckIn, CheckIn, CheckOut, CheckOut, false,
                                               cardNo);
                     }},
        TFailureCase{"ReadCard", "ReadCard", [](TBaseDoorlock& device, int64_t& cardNo) { return device.ReadCard(cardNo); }},
        TFailureCase{"EraseCard", "EraseCard", [](TBaseDoorlock& device, int64_t&) { return device.EraseCard(); }}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return info.param.name; });

TEST_F(VirtualDoorlock, FailureLineOfAnotherOperationChangesNothing) {
  // The last line differs from IssueCard in case alone, which shows that names are matched
  // case-sensitively.
  WriteFile("encoder-fail.txt", "ReadCard\nEraseCard\nissuecard\n");
  int64_t cardNo = 0;
  EXPECT_TRUE(Issue(cardNo));
  EXPECT_EQ(cardNo, 1);
}

TEST_F(VirtualDoorlock, FailedIssueIsJournaledWithTheCardNumberUntouched) {
  WriteFile("encoder-fail.txt", "IssueCard\n");
  int64_t cardNo = 0;
  EXPECT_FALSE(Issue(cardNo));
  // A failed first issue must not create the file either, or a later run would find an encoder
  // state that no card ever produced.
  EXPECT_FALSE(fs::exists(folder_ / "encoder.txt"));
  EXPECT_EQ(Journal(),
            "IssueCard\tREG1\t1\t02\t203\tGuest\t2024-05-03 14:20:00.000\t2024-05-03 14:20:00.000\t"
            "2024-05-05 12:00:00.000\t2024-05-05 12:00:00.000\t0\t0\t0\n");
}

// Names are passed in the ANSI code page but must appear as UTF-8 in both files. The empty
// register id leaves two tabs in a row, and the leading blank of the room code stays. The
// check-out time comes out of floating-point arithmetic, so the expected 12:30:00.000 also demands
// that a tiny binary error does not show as 12:29:59.999.
TEST_F(VirtualDoorlock, JournalHasOneUtf8LinePerCall) {
  const double checkIn = EncodeOleDateTime({2024, 5, 3, 14, 20, 5, 123});
  // Minutes added as the handler adds them.
  const double checkOut = (EncodeOleDateTime({2024, 5, 5, 12, 0, 0, 0}) * 1440 + 30) / 1440;
  int64_t cardNo = 0;
  device_.OpenPort();
  device_.Beep();
  EXPECT_TRUE(device_.IssueCard("", Utf8ToAnsi(u8"东楼"), "02", " 203", Utf8ToAnsi(u8"张伟"), checkIn, checkIn,
                                checkOut, checkOut, true, cardNo));
  device_.ClosePort();
  device_.ShowOptions();
  EXPECT_EQ(optionsShown_, std::vector<std::string>{(folder_ / "encoder.txt").string()});
  EXPECT_EQ(Journal(), Utf8(u8"OpenPort\n"
                            u8"Beep\n"
                            u8"IssueCard\t\t东楼\t02\t 203\t张伟\t2024-05-03 14:20:05.123\t2024-05-03 14:20:05.123\t"
                            u8"2024-05-05 12:30:00.000\t2024-05-05 12:30:00.000\t1\t1\t1\n"
                            u8"ClosePort\n"
                            u8"ShowOptions\n"));
  EXPECT_TRUE(ReadFile("encoder.txt").find(Utf8(u8"GuestName=张伟\n")) != std::string::npos);
}

// The journal's lines, each split at its tabs.
std::vector<std::vector<std::string>> JournalFields(const std::string& journal) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream text(journal);
  for (std::string line; std::getline(text, line);) {
    // The reference stays valid because nothing is added to lines until this line's fields are
    // complete.
    std::vector<std::string>& fields = lines.emplace_back();
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // getline yields no field after a final tab, so an empty last column would be lost. For
    // example, a line of ReadCard and one tab gives one field in the loop and the empty second one
    // here.
    if (line.ends_with('\t')) fields.emplace_back();
  }
  return lines;
}

struct TUnstorableCase {
  const char* name;
  std::string registerId, roomCode, guestName;
  // Passed as both check-in times, while the check-out times stay valid.
  double checkIn;
  std::string reason;
};

class VirtualDoorlockUnstorable : public VirtualDoorlock, public testing::WithParamInterface<TUnstorableCase> {};

// A value that encoder.txt cannot hold as given fails the issue: the card and the card number
// stay as they were, and the journal says why.
TEST_P(VirtualDoorlockUnstorable, FailsTheIssueAndLeavesTheEncoderAsItWas) {
  const TUnstorableCase& unstorable = GetParam();
  const std::string card = "LastCardNo=7\nCardNo=7\nRoomCode=203\n";
  WriteFile("encoder.txt", card);
  int64_t cardNo = 0;
  EXPECT_FALSE(device_.IssueCard(unstorable.registerId, "1", "2", unstorable.roomCode, unstorable.guestName,
                                 unstorable.checkIn, unstorable.checkIn, CheckOut, CheckOut, false, cardNo));
  EXPECT_EQ(cardNo, 0);
  EXPECT_EQ(ReadFile("encoder.txt"), card);
  const auto journal = JournalFields(Journal());
  // One line even when the guest name holds a line feed, so the journal must not write such a
  // break as it is.
  ASSERT_EQ(journal.size(), 1u) << Journal();
  // Eleven fields for the operation and its arguments, then card number, result and reason. A
  // successful issue has 13, as it gives no reason.
  ASSERT_EQ(journal[0].size(), 14u) << Journal();
  EXPECT_EQ(journal[0][11], "0");
  EXPECT_EQ(journal[0][12], "0");
  EXPECT_EQ(journal[0][13], unstorable.reason);

  // The refused issue leaves the device usable and card 7 still readable.
  EXPECT_TRUE(device_.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 7);
}

// Each reason names the key at fault, and a carriage return alone counts as a line break. The last
// row passes a day count far outside the calendar's range, which the message quotes as 1e+09.
INSTANTIATE_TEST_SUITE_P(
    Values, VirtualDoorlockUnstorable,
    testing::Values(
        TUnstorableCase{"LineFeedInTheGuestName", "R", "203", "Zhang\nWei", CheckIn, "cannot store GuestName: a line break"},
        TUnstorableCase{"CrLfInTheGuestName", "R", "203", "Zhang\r\nWei", CheckIn, "cannot store GuestName: a line break"},
        TUnstorableCase{"CarriageReturnInTheRoomCode", "R", "203\r", "G", CheckIn, "cannot store RoomCode: a line break"},
        TUnstorableCase{"LineFeedInTheRegistrationId", "\nR", "203", "G", CheckIn,
                        "cannot store RegisterId: a line break"},
        TUnstorableCase{"CheckInTimeOutOfRange", "R", "203", "G", 1e9, "cannot store CheckInTime: 1e+09 is no date"}),
    [](const testing::TestParamInfo<TUnstorableCase>& info) { return info.param.name; });

TEST_F(VirtualDoorlock, TabsAndOtherBytesAreStoredAsTheyAre) {
  int64_t cardNo = 0;
  EXPECT_TRUE(device_.IssueCard("R\t1", "1", "2", "3", "Zhang=Wei#", CheckIn, CheckIn, CheckOut, CheckOut, false,
                                cardNo));
  const auto keys = ReadKeyValueFile((folder_ / "encoder.txt").string());
  ASSERT_TRUE(keys.has_value());
  // The tab is stored raw in encoder.txt but written as a backslash and t in the journal, where a
  // real tab would start a new column.
  EXPECT_EQ(keys->at("RegisterId"), "R\t1");
  // The value keeps its own equals sign, so a line is split at the first one, and the final # does
  // not begin a comment.
  EXPECT_EQ(keys->at("GuestName"), "Zhang=Wei#");
  EXPECT_NE(Journal().find("IssueCard\tR\\t1\t1\t2\t3\tZhang=Wei#\t"), std::string::npos);
}

struct TErrorCase {
  const char* name;
  std::string encoderText;
};

class VirtualDoorlockMalformed : public VirtualDoorlock, public testing::WithParamInterface<TErrorCase> {};

// An encoder.txt the encoder cannot read is an error: the file stays, and the journal gives the
// error's reason after the failed result, so that a person finds why a request got no reply.
TEST_P(VirtualDoorlockMalformed, EncoderFileIsAnErrorJournaledWithItsReasonAndKept) {
  WriteFile("encoder.txt", GetParam().encoderText);
  int64_t cardNo = 0;
  std::string issueError, readError;
  // Caught by hand instead of with EXPECT_THROW, because the message is needed later to compare
  // with the journal. If nothing is thrown, the string stays empty and the assertions below fail.
  try {
    Issue(cardNo);
  } catch (const EKeyValueFileError& error) {
    issueError = error.what();
  }
  try {
    device_.ReadCard(cardNo);
  } catch (const EKeyValueFileError& error) {
    readError = error.what();
  }
  ASSERT_FALSE(issueError.empty());
  ASSERT_FALSE(readError.empty());
  EXPECT_EQ(cardNo, 0);
  EXPECT_EQ(ReadFile("encoder.txt"), GetParam().encoderText);
  const auto journal = JournalFields(Journal());
  ASSERT_EQ(journal.size(), 2u) << Journal();
  // Field 11 onwards is card number, result and reason. The expected message goes through
  // JournalField, so it has the same form as the text in the journal.
  EXPECT_EQ(std::vector<std::string>(journal[0].begin() + 11, journal[0].end()),
            (std::vector<std::string>{"0", "0", JournalField(issueError)}));
  EXPECT_EQ(journal[1], (std::vector<std::string>{"ReadCard", "0", "0", JournalField(readError)}));
}

// The first row has valid numbers, yet its third line spoils the whole file. In the second, 3a
// must not pass as 3. In the last, LastCardNo is the largest int64_t, so adding one would
// overflow, and CardNo does not fit at all.
INSTANTIATE_TEST_SUITE_P(
    Encoders, VirtualDoorlockMalformed,
    testing::Values(TErrorCase{"LineWithoutEquals", "LastCardNo=3\nCardNo=3\ncard\n"},
                    TErrorCase{"NumbersThatAreNoNumbers", "LastCardNo=three\nCardNo=3a\n"},
                    TErrorCase{"NumbersBeyondRange", "LastCardNo=9223372036854775807\nCardNo=99999999999999999999\n"}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return info.param.name; });

struct TLeftoverCase {
  const char* name;
  std::function<void(TTempFolder&)> act;
};

class VirtualDoorlockLeftovers : public VirtualDoorlock, public testing::WithParamInterface<TLeftoverCase> {};

// A program killed while it replaced encoder.txt leaves its temporary file beside it; the next
// write of the card removes such files, and so does the next start.
TEST_P(VirtualDoorlockLeftovers, TemporaryFilesOfAKilledProgramGo) {
  WriteFile("encoder.txt", "LastCardNo=3\n");
  WriteFile("encoder.txt.tmp4159-1345", "LastCardNo=2\nCardNo=2\n");
  // Shares the beginning of the name but lacks the .tmp part, so clean-up must leave it alone.
  WriteFile("encoder.txt.notes", "kept");
  GetParam().act(folder_);
  EXPECT_FALSE(fs::exists(folder_ / "encoder.txt.tmp4159-1345"));
  EXPECT_EQ(ReadFile("encoder.txt.notes"), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    When, VirtualDoorlockLeftovers,
    testing::Values(TLeftoverCase{"NextIssue",
                                  [](TTempFolder& folder) {
                                    TVirtualDoorlock encoder(folder.Folder());
                                    int64_t cardNo = 0;
                                    EXPECT_TRUE(encoder.IssueCard("", "1", "2", "3", "G", CheckIn, CheckIn, CheckOut,
                                                                  CheckOut, false, cardNo));
                                  }},
                    TLeftoverCase{"NextStart", [](TTempFolder& folder) { TVirtualDoorlock encoder(folder.Folder()); }}),
    [](const testing::TestParamInfo<TLeftoverCase>& info) { return info.param.name; });

TEST_F(VirtualDoorlock, JournalThatCannotBeWrittenFailsNoCall) {
  // A directory of that name keeps the journal from being opened. The calls must still report what
  // happened to the card, as the journal is a by-product.
  fs::create_directory(folder_ / "encoder.log");
  int64_t cardNo = 0;
  EXPECT_TRUE(Issue(cardNo));
  EXPECT_TRUE(device_.ReadCard(cardNo));
  EXPECT_EQ(cardNo, 1);
}

}  // namespace
