// Identity-card reading through the adapter with the scripted engine: the call order and flags,
// the copy of the engine's texts into IdCardInfo, and the photo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <vector>

#include "AdapterUnderTest.h"
#include "TempFolder.h"

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

constexpr char Male[] = "\xC4\xD0";  // "男" in GB18030, as in GBK
// The second byte, 0x34, is an ASCII digit, which no two-byte character has in that place; it
// marks the four-byte form. Code that took this for two pairs could cut it in the middle.
constexpr char Ji[] = "\x95\x34\xB2\x35";  // "𠮷" (U+20BB7) in GB18030: a four-byte form
constexpr char Yan[] = "\xFE\x9F";          // "䶮" (U+4DAE) in GB18030
// Filler for a record before a read. It is not zero, so a NUL written by the adapter shows up as
// clearly as text does.
constexpr unsigned char CallerByte = 0xAA;

struct TBlockItem {
  int Offset;
  std::string Text;
};

// The scripted engine's block.txt for these items.
std::string BlockLines(const std::vector<TBlockItem>& items) {
  std::string lines;
  // One item is one line, such as "344=address", with the text's bytes written raw; a line feed
  // inside Text would start another item.
  for (const auto& item : items) lines += std::to_string(item.Offset) + "=" + item.Text + "\n";
  return lines;
}

// Fills the whole record, padding included, so that tests can compare it byte by byte.
IdCardInfo CallersRecord() {
  IdCardInfo info;
  std::memset(&info, CallerByte, sizeof info);
  return info;
}

// Each test gets its own adapter, loaded but not yet started: InitScanner is left to the test,
// because several of them check what happens without it. Script files may still be written after
// SetUp, as long as they are there before the call they steer.
class CardReading : public testing::Test {
 protected:
  void SetUp() override { adapter_.Load(); }

  TAdapterUnderTest adapter_{EEngine::Fake};
};

TEST_F(CardReading, CopiesTheNineFieldsFromTheirEngineOffsets) {
  adapter_.SetEngineFile("block.txt", BlockLines({{0, "\xD5\xC5\xCE\xB0"},
                                                  {288, Male},
                                                  {1112, "\xBA\xBA"},
                                                  {296, "19900101"},
                                                  {344, "address"},
                                                  {1176, "11010119900101123X"},
                                                  {856, "authority"},
                                                  {308, "20150101"},
                                                  {320, "20350101"}}));
  IdCardInfo info = CallersRecord();

  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.ReadCard(&info), 0);

  EXPECT_STREQ(info.Name, "\xD5\xC5\xCE\xB0");
  EXPECT_STREQ(info.Sex, Male);
  EXPECT_STREQ(info.Nation, "\xBA\xBA");
  EXPECT_STREQ(info.BirthDate, "19900101");
  EXPECT_STREQ(info.Address, "address");
  EXPECT_STREQ(info.IdNumber, "11010119900101123X");
  EXPECT_STREQ(info.Authority, "authority");
  EXPECT_STREQ(info.ValidFrom, "20150101");
  EXPECT_STREQ(info.ValidTo, "20350101");
  // The name takes bytes 0 to 3 and its NUL byte 4, so byte 5 is the first one the copy must leave
  // alone.
  EXPECT_EQ(static_cast<unsigned char>(info.Name[5]), CallerByte) << "bytes after the NUL are the caller's";
  // The exact list also proves that one ReadCard makes a single engine read and no second start.
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "lReadRFID image.bmp"));
}

// One text placed at EngineOffset of the engine's block and expected at RecordOffset of
// IdCardInfo. Width includes the terminating NUL, so KeptBytes is at most Width - 1; it is smaller
// when the last character would not fit whole.
struct TFieldCase {
  const char* Label;
  int EngineOffset;
  size_t RecordOffset;
  size_t Width;
  std::string EngineText;
  size_t KeptBytes;
};
// GoogleTest finds this by argument type and prints the label where it would otherwise dump the
// struct's raw bytes.
void PrintTo(const TFieldCase& testCase, std::ostream* out) { *out << testCase.Label; }

std::string Repeat(const std::string& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// Name is 50 bytes wide, so at most 49 bytes of text stay. Thirty two-byte characters keep 24, or
// 48 bytes; with an "x" in front they keep 49. A four-byte form after 46 letters would end at 50
// and is dropped whole, after 45 it ends at 49 and stays. In the mixed case 2 + 7 * 6 = 44 bytes
// fit, then one more two-byte character makes 46, and the next four-byte form would reach 50.
// These cases need a walk from the start of the text, since a trail byte can look like a lead
// byte.
const TFieldCase FieldCases[] = {
    {"EmptyAddress", 344, offsetof(IdCardInfo, Address), 130, "", 0},
    {"AddressThatFitsExactly", 344, offsetof(IdCardInfo, Address), 130, std::string(129, 'a'), 129},
    {"LongAddressCutToWidthLessOne", 344, offsetof(IdCardInfo, Address), 130, std::string(200, 'a'), 129},
    {"TwoByteCharacterStraddlingTheCut", 344, offsetof(IdCardInfo, Address), 130,
     std::string(128, 'a') + Male + "b", 128},
    {"TwoByteCharacterEndingAtTheCut", 344, offsetof(IdCardInfo, Address), 130, std::string(127, 'a') + Male + "b",
     129},
    {"NameOfTwoByteCharacters", 0, offsetof(IdCardInfo, Name), 50, Repeat(Male, 30), 48},
    {"TrailBytesInTheLeadRange", 0, offsetof(IdCardInfo, Name), 50, "x" + Repeat(Male, 30), 49},
    {"SexWord", 288, offsetof(IdCardInfo, Sex), 6, Male, 2},
    {"LongSex", 288, offsetof(IdCardInfo, Sex), 6, Repeat(Male, 3), 4},
    {"LongValidToEndsInsideTheRecord", 320, offsetof(IdCardInfo, ValidTo), 16, std::string(20, '9'), 15},
    {"RareNameThatFits", 0, offsetof(IdCardInfo, Name), 50, std::string("\xD5\xC5") + Ji + Yan + "Nguy\x81\x36\x84\x31n", 17},
    {"FourByteFormStraddlingTheCut", 0, offsetof(IdCardInfo, Name), 50, std::string(46, 'a') + Ji + "b", 46},
    {"FourByteFormStartingOneBeforeTheCut", 0, offsetof(IdCardInfo, Name), 50, std::string(48, 'a') + Ji, 48},
    {"FourByteFormEndingAtTheCut", 0, offsetof(IdCardInfo, Name), 50, std::string(45, 'a') + Ji + "b", 49},
    {"NameOfFourByteForms", 0, offsetof(IdCardInfo, Name), 50, Repeat(Ji, 13), 48},
    {"FourByteFormsAfterAnOddByte", 0, offsetof(IdCardInfo, Name), 50, "x" + Repeat(Ji, 13), 49},
    {"TwoByteAndFourByteFormsMixed", 0, offsetof(IdCardInfo, Name), 50, "xy" + Repeat(std::string(Yan) + Ji, 9), 46},
};

// Where each field of IdCardInfo starts: a field the engine left empty gets a NUL at its first byte.
constexpr size_t FieldStarts[] = {
    offsetof(IdCardInfo, Name),     offsetof(IdCardInfo, Sex),      offsetof(IdCardInfo, Nation),
    offsetof(IdCardInfo, BirthDate), offsetof(IdCardInfo, Address), offsetof(IdCardInfo, IdNumber),
    offsetof(IdCardInfo, Authority), offsetof(IdCardInfo, ValidFrom), offsetof(IdCardInfo, ValidTo),
};

class FieldCopy : public testing::TestWithParam<TFieldCase> {
 protected:
  void SetUp() override { adapter_.Load(); }

  TAdapterUnderTest adapter_{EEngine::Fake};
};

// Compares the whole record, so a write beyond the field or a changed byte after its NUL fails the
// test as surely as a wrong text.
TEST_P(FieldCopy, KeepsWholeCharactersAndEndsTheFieldInsideItsWidth) {
  const TFieldCase& field = GetParam();
  adapter_.SetEngineFile("block.txt", BlockLines({{field.EngineOffset, field.EngineText}}));
  IdCardInfo info = CallersRecord();

  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.ReadCard(&info), 0);

  std::string expected(sizeof(IdCardInfo), static_cast<char>(CallerByte));
  for (size_t start : FieldStarts) expected[start] = '\0';
  // The replaced stretch and its replacement are both KeptBytes + 1 long, so the offsets behind it
  // do not move. For the empty address this puts a single NUL at the field's start.
  expected.replace(field.RecordOffset, field.KeptBytes + 1, field.EngineText.substr(0, field.KeptBytes) + '\0');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info), sizeof info), expected);
}

INSTANTIATE_TEST_SUITE_P(Adapter, FieldCopy, testing::ValuesIn(FieldCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(CardReading, CutsALongAddressAndKeepsTheIdNumber) {
  adapter_.SetEngineFile("block.txt", BlockLines({{344, std::string(200, 'a')}, {1176, "11010119900101123X"}}));
  IdCardInfo info = CallersRecord();

  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.ReadCard(&info), 0);

  const auto* bytes = reinterpret_cast<const char*>(&info);
  // Address starts at byte 92 of the record and keeps 129 bytes, which puts its NUL at 92 + 129 =
  // 221, the last byte of the 130-byte field. The raw offsets also pin the record's layout, which
  // offsetof would merely follow.
  EXPECT_EQ(std::string(bytes + 92, 129), std::string(129, 'a'));
  EXPECT_EQ(bytes[221], '\0');
  EXPECT_STREQ(info.IdNumber, "11010119900101123X");
}

// The photo is deleted before the adapter finds out that it cannot read, so a failed read leaves
// no earlier holder's picture behind. The empty call list shows that the engine had no part in it.
TEST_F(CardReading, ReadBeforeInitScannerFailsAndStillDeletesThePhoto) {
  WriteFileBytes(adapter_.WorkFolder() / "image.bmp", "old photo");
  IdCardInfo info = CallersRecord();

  EXPECT_EQ(adapter_.ReadCard(&info), 1);

  EXPECT_FALSE(std::filesystem::exists(adapter_.WorkFolder() / "image.bmp"));
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre());
  EXPECT_EQ(static_cast<unsigned char>(info.Name[0]), CallerByte);
}

// The log holds the start alone: the null is refused before the card is read.
TEST_F(CardReading, NullRecordFailsWithoutCallingTheEngine) {
  ASSERT_EQ(adapter_.InitScanner(), 0);
  EXPECT_EQ(adapter_.ReadCard(nullptr), 1);
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary"));
}

TEST_F(CardReading, FailedEngineReadLeavesTheRecordUntouched) {
  // The engine has a name to offer although its read fails, so a copy made without checking the
  // result would show in the record.
  adapter_.SetEngineFile("block.txt", BlockLines({{0, "name"}}));
  adapter_.SetEngineFile("read-result", "2");
  IdCardInfo info = CallersRecord();
  const IdCardInfo untouched = info;

  ASSERT_EQ(adapter_.InitScanner(), 0);
  EXPECT_EQ(adapter_.ReadCard(&info), 1);
  EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
}

// A second start needs no UninScanner in between, and it reaches the engine again without
// unloading it.
TEST_F(CardReading, InitScannerTwiceStartsTheEngineTwice) {
  EXPECT_EQ(adapter_.InitScanner(), 0);
  EXPECT_EQ(adapter_.InitScanner(), 0);
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "lLoadIdcardLibrary"));
}

TEST_F(CardReading, RefusedStartReleasesTheEngineForGood) {
  adapter_.SetEngineFile("load-result", "7");
  EXPECT_EQ(adapter_.InitScanner(), 1);

  // The script would now let a start succeed, so the failures below come from the released engine
  // and not from the engine's answer. The log confirms it: no second lLoadIdcardLibrary follows
  // "unloaded".
  adapter_.SetEngineFile("load-result", "0");
  IdCardInfo info = CallersRecord();
  EXPECT_EQ(adapter_.InitScanner(), 1);
  EXPECT_EQ(adapter_.ReadCard(&info), 1);
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "unloaded"));
}

TEST_F(CardReading, UninScannerReleasesTheEngineForGood) {
  ASSERT_EQ(adapter_.InitScanner(), 0);
  // The answer is 1 although the engine is released here; callers cannot tell success from failure
  // by it.
  EXPECT_EQ(adapter_.UninScanner(), 1);

  IdCardInfo info = CallersRecord();
  EXPECT_EQ(adapter_.InitScanner(), 1);
  EXPECT_EQ(adapter_.ReadCard(&info), 1);
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "unloaded"));
}

TEST_F(CardReading, UninScannerAnswersOneWithOrWithoutAnEngine) {
  EXPECT_EQ(adapter_.UninScanner(), 1);
  EXPECT_EQ(adapter_.UninScanner(), 1);
  EXPECT_EQ(adapter_.FreeScanner562(), 1);
  // Three calls, one "unloaded": the later two find no engine and still answer 1.
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("unloaded"));
}

TEST_F(CardReading, SecondNamesLeadToTheSameCalls) {
  adapter_.SetEngineFile("block.txt", BlockLines({{0, "name"}}));
  IdCardInfo info = CallersRecord();

  EXPECT_EQ(adapter_.Init562(), 0);
  EXPECT_EQ(adapter_.ReadIDCard562(&info), 0);
  EXPECT_STREQ(info.Name, "name");
  EXPECT_EQ(adapter_.FreeScanner562(), 1);
  // Fails because FreeScanner562 has released the engine, just as UninScanner does.
  EXPECT_EQ(adapter_.Init562(), 1);
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "lReadRFID image.bmp", "unloaded"));
}

TEST(SecondNames, CallTheirOwnAdapterWhenAnotherExportsTheSameNames) {
  TAdapterUnderTest other(EEngine::Fake);
  // The other adapter has to be loaded first and globally, so that its names are already visible
  // when the second one is loaded. If the second names were looked up across the process, the
  // calls below would land in the other adapter and fill its log.
  other.Load(true);
  TAdapterUnderTest adapter(EEngine::Fake);
  adapter.Load();
  IdCardInfo info{};

  EXPECT_EQ(adapter.Init562(), 0);
  EXPECT_EQ(adapter.ReadIDCard562(&info), 0);
  EXPECT_EQ(adapter.FreeScanner562(), 1);

  EXPECT_THAT(adapter.EngineCalls(), ElementsAre("lLoadIdcardLibrary", "lReadRFID image.bmp", "unloaded"));
  EXPECT_THAT(other.EngineCalls(), ElementsAre());
}

// The test holds a reference of its own to the engine, so the engine is unloaded (and logs
// "unloaded") only when the adapter has released its reference exactly once.
class EngineRelease : public testing::TestWithParam<bool> {};

TEST_P(EngineRelease, UnloadingTheAdapterReleasesTheEngineOnlyIfStillHeld) {
  const bool uninScannerFirst = GetParam();
  TAdapterUnderTest adapter(EEngine::Fake);
  adapter.Load();
  void* ownReference = ReferenceLoadedLibrary(adapter.EngineFile());
  ASSERT_NE(ownReference, nullptr);

  if (uninScannerFirst) {
    EXPECT_EQ(adapter.UninScanner(), 1);
  }
  adapter.Unload();
  // If the adapter released the engine twice, the second release would use up the test's own
  // reference and "unloaded" would appear here already.
  EXPECT_THAT(adapter.EngineCalls(), Not(Contains("unloaded")));

  // This should be the last reference. If the adapter had kept one, closing it would not unload
  // the engine and the log would stay empty.
  CloseTestLibrary(ownReference);
  EXPECT_THAT(adapter.EngineCalls(), ElementsAre("unloaded"));
}

INSTANTIATE_TEST_SUITE_P(Adapter, EngineRelease, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "AfterUninScanner" : "WhileHeld");
});

// Result is the expected answer of GetIDCardImage: 0 for a copied photo, 1 for a refusal.
struct TPhotoCase {
  const char* Label;
  int32_t BufferSize;
  size_t PhotoSize;
  int32_t Result;
};
void PrintTo(const TPhotoCase& testCase, std::ostream* out) { *out << testCase.Label; }

class PhotoBuffer : public testing::TestWithParam<TPhotoCase> {
 protected:
  void SetUp() override { adapter_.Load(); }

  TAdapterUnderTest adapter_{EEngine::Fake};
};

TEST_P(PhotoBuffer, CopiesTheWholePhotoOrNothing) {
  const TPhotoCase& photoCase = GetParam();
  const std::string photo = PatternBytes(photoCase.PhotoSize);
  adapter_.SetEngineFile("photo.bin", photo);
  IdCardInfo info = CallersRecord();
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.ReadCard(&info), 0);

  // The buffer is prefilled so that a partial copy shows. On refusal every byte must still be
  // 0x55; in the 40000-byte case the 1138 bytes after the photo must be.
  std::vector<uint8_t> buffer(static_cast<size_t>(photoCase.BufferSize), 0x55);
  EXPECT_EQ(adapter_.GetIDCardImage(buffer.data(), photoCase.BufferSize), photoCase.Result);

  std::string expected(buffer.size(), '\x55');
  if (photoCase.Result == 0) expected.replace(0, photo.size(), photo);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
  EXPECT_EQ(ReadFileBytes(adapter_.WorkFolder() / "image.bmp"), photo) << "the photo stays in place";
}

INSTANTIATE_TEST_SUITE_P(Adapter, PhotoBuffer,
                         testing::Values(TPhotoCase{"BufferBelowPhotoSize", 38861, 38862, 1},
                                         TPhotoCase{"BufferOfPhotoSize", 38862, 38862, 0},
                                         TPhotoCase{"LargerBuffer", 40000, 38862, 0},
                                         TPhotoCase{"PhotoLargerThanBuffer", 38862, 38863, 1}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(CardReading, PhotoIsRefusedAfterAFailedReadEvenIfAnOldOneExists) {
  adapter_.SetEngineFile("photo.bin", PatternBytes(38862));
  IdCardInfo info = CallersRecord();
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.ReadCard(&info), 0);
  adapter_.SetEngineFile("read-result", "1");
  ASSERT_EQ(adapter_.ReadCard(&info), 1);
  // Puts back a photo of the right size, since the failed read may have deleted the old one. File
  // and buffer are then both fit for a copy, which leaves the failed read as the reason for the
  // refusal.
  WriteFileBytes(adapter_.WorkFolder() / "image.bmp", PatternBytes(38862));

  std::vector<uint8_t> buffer(38862);
  EXPECT_EQ(adapter_.GetIDCardImage(buffer.data(), 38862), 1);
}

// No photo.bin is set, so the read succeeds without a picture: a successful read alone does not
// make GetIDCardImage succeed.
TEST_F(CardReading, PhotoIsRefusedWhenTheEngineWroteNone) {
  IdCardInfo info = CallersRecord();
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.ReadCard(&info), 0);

  std::vector<uint8_t> buffer(38862);
  EXPECT_EQ(adapter_.GetIDCardImage(buffer.data(), 38862), 1);
  EXPECT_EQ(adapter_.GetIDCardImage(nullptr, 38862), 1);
}

}  // namespace
