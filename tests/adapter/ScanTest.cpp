// Document scanning through the adapter with the scripted engine: kinds and engine codes, where
// each kind's fields come from, the scan images and their paths, and calibration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "AdapterUnderTest.h"
#include "TempFolder.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr char Male[] = "\xC4\xD0";    // "男" in GB18030, as in GBK
constexpr char Female[] = "\xC5\xAE";  // "女" in GB18030, as in GBK
// Unsigned, so a field's char needs a cast before it is compared: where plain char is signed, the
// same byte reads as -86 and never equals 170.
constexpr unsigned char CallerByte = 0xAA;

// A distinct text at every offset a scan may read.
const char DocumentBlock[] =
    "0=name0\n144=name144\n288=sex\n296=birth\n308=from\n320=to\n344=address344\n1112=nation\n"
    "1160=address1160\n1176=id1176\n1224=doc1224\n1320=text1320\n1448=text1448\n104268=text104268\n";

// The caller's record, on the heap and exactly its size, so a write past it is caught.
std::unique_ptr<ScanInfo> CallersRecord() {
  auto info = std::make_unique<ScanInfo>();
  // Replaces the zeros make_unique leaves, so a NUL the adapter writes can be told from a byte it
  // never touched.
  std::memset(info.get(), CallerByte, sizeof(ScanInfo));
  return info;
}

// Rebuilds the line the engine logs for a scan: both image paths, the engine code, then 13 scan
// parameters that are 0 except the fifth, which is 1. The comparison is on exact text, so a change
// in the paths, the code or a parameter fails the tests that use it.
std::string ScanCall(const TAdapterUnderTest& adapter, int code) {
  return "lScanAndRecogFile " + adapter.Folder() + Separator + "ImgA.bmp " + adapter.Folder() + Separator + "image.bmp " +
         std::to_string(code) + " 0 0 0 0 1 0 0 0 0 0 0 0 0";
}

// GoogleTest builds a new fixture for each test, so no test inherits another's adapter. The engine
// reads its script files at each call, not at load, so a test may replace block.txt or add a
// result file after SetUp has run.
class Scanning : public testing::Test {
 protected:
  void SetUp() override {
    adapter_.Load();
    adapter_.SetEngineFile("block.txt", DocumentBlock);
  }

  // Adds no separator, so Folder() has to end in one already. The paths expected from the adapter
  // add another after Folder(), which is why they hold two in a row.
  bool ImageExists(const char* name) const { return std::filesystem::exists(adapter_.Folder() + name); }

  TAdapterUnderTest adapter_{EEngine::Fake};
};

// The expected texts carry the block offset they come from: "address1160" means the adapter must
// have read offset 1160. A wrong offset therefore shows up in the failure message.
struct TKindCase {
  const char* Label;
  int32_t Kind;
  int EngineCode;
  const char* Name;
  const char* Nation;
  const char* Address;
  const char* DocNumber;
};
// Found by GoogleTest through the parameter's namespace. Without it a failure would print the
// struct as raw bytes, pointers included.
void PrintTo(const TKindCase& testCase, std::ostream* out) { *out << testCase.Label; }

class ScanKind : public Scanning, public testing::WithParamInterface<TKindCase> {};

TEST_P(ScanKind, CallsTheEngineWithItsCodeAndFillsTheRecordFromItsOffsets) {
  const TKindCase& kind = GetParam();
  auto info = CallersRecord();

  ASSERT_EQ(adapter_.InitScanner(), 0);
  // 7 and 8 are arbitrary and must leave no trace: the call expected below has the same fixed
  // parameters as for scans that pass 0 and 0.
  ASSERT_EQ(adapter_.Scan(kind.Kind, 7, 8, info.get()), 0);

  // ElementsAre demands exactly these two calls in this order, so an extra engine call fails the
  // test as well.
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary", ScanCall(adapter_, kind.EngineCode)));
  EXPECT_STREQ(info->Name, kind.Name);
  EXPECT_STREQ(info->Sex, "sex");
  EXPECT_STREQ(info->Nation, kind.Nation);
  EXPECT_STREQ(info->BirthDate, "birth");
  EXPECT_STREQ(info->Address, kind.Address);
  EXPECT_STREQ(info->ValidFrom, "from");
  EXPECT_STREQ(info->ValidTo, "to");
  EXPECT_STREQ(info->DocNumber, kind.DocNumber);
  EXPECT_STREQ(info->ExtraText1, "text104268");
  EXPECT_STREQ(info->ExtraText2, "text1320");
  EXPECT_STREQ(info->ExtraText3, "text1448");
  // "text1448" fills indexes 0 to 7 and its NUL index 8, so index 9 is the first byte that must
  // still be the caller's.
  EXPECT_EQ(static_cast<unsigned char>(info->ExtraText3[9]), CallerByte) << "bytes after the NUL are the caller's";
}

// Kind 1 is the odd one: it takes the name from 144 and the address from 1160, and leaves the
// nation empty although the block holds one at 1112. Kinds 5 and 6 differ from 0 and 2 in the
// document number, read from 1176 instead of 1224.
INSTANTIATE_TEST_SUITE_P(
    Adapter, ScanKind,
    testing::Values(TKindCase{"Kind0", 0, 1, "name0", "nation", "address344", "doc1224"},
                    TKindCase{"Kind1", 1, 4, "name144", "", "address1160", "doc1224"},
                    TKindCase{"Kind2", 2, 12, "name0", "nation", "address344", "doc1224"},
                    TKindCase{"Kind5", 5, 2, "name0", "nation", "address344", "id1176"},
                    TKindCase{"Kind6", 6, 6, "name0", "nation", "address344", "id1176"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Scanning, SecondNameScansTheSame) {
  auto info = CallersRecord();
  ASSERT_EQ(adapter_.InitScanner(), 0);
  // Kind 5 is enough to show the shared behaviour: it must become engine code 2 and take its
  // number from offset 1176.
  EXPECT_EQ(adapter_.ExecScan562(5, 0, 0, info.get()), 0);
  EXPECT_STREQ(info->DocNumber, "id1176");
  EXPECT_THAT(adapter_.EngineCalls(), Contains(ScanCall(adapter_, 2)));
}

struct TSexCase {
  const char* Label;
  int32_t Kind;
  std::string EngineSex;
  std::string Sex;
};
void PrintTo(const TSexCase& testCase, std::ostream* out) { *out << testCase.Label; }

class ScanSex : public Scanning, public testing::WithParamInterface<TSexCase> {};

TEST_P(ScanSex, Kind1MakesAnEmptySexFemale) {
  // Replaces the block from SetUp. With an empty sex the line is "288=", for which the engine
  // still writes one NUL at 288, so the adapter reads a real empty text there.
  adapter_.SetEngineFile("block.txt", "288=" + GetParam().EngineSex + "\n1112=nation\n");
  auto info = CallersRecord();

  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.Scan(GetParam().Kind, 0, 0, info.get()), 0);

  EXPECT_EQ(std::string(info->Sex), GetParam().Sex);
}

// The male case shows that a sex the engine did supply is kept; kinds 0 and 6 show that an empty
// one stays empty outside kind 1.
INSTANTIATE_TEST_SUITE_P(Adapter, ScanSex,
                         testing::Values(TSexCase{"Kind1Empty", 1, "", Female},
                                         TSexCase{"Kind1Male", 1, Male, Male},
                                         TSexCase{"Kind0Empty", 0, "", ""},
                                         TSexCase{"Kind6Empty", 6, "", ""}),
                         [](const auto& info) { return std::string(info.param.Label); });

struct TLastFieldCase {
  const char* Label;
  std::size_t Xs;          // 'x' bytes before the character
  std::string Character;   // GB18030 bytes of one character, then "yyyy"
  std::size_t KeptBytes;
};

class LastFieldCut : public Scanning, public testing::WithParamInterface<TLastFieldCase> {};

// The last field ends the record: 255 bytes of text at most, never half a character.
TEST_P(LastFieldCut, EndsInsideTheRecordAtAWholeCharacter) {
  const TLastFieldCase& cut = GetParam();
  // The text comes to 260, 260 and 259 bytes in the three cases, so it is over the limit of 255
  // each time and has to be cut.
  const std::string text = std::string(cut.Xs, 'x') + cut.Character + "yyyy";
  adapter_.SetEngineFile("block.txt", "1448=" + text + "\n");
  auto info = CallersRecord();

  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.Scan(0, 0, 0, info.get()), 0);

  EXPECT_EQ(std::string(info->ExtraText3), text.substr(0, cut.KeptBytes));
  // A shorter cut puts the NUL at index 254 or 252, and byte 255 must stay the caller's, so the
  // adapter may not pad the field. When 255 bytes are kept, index 255 is the NUL itself and there
  // is nothing to check.
  if (cut.KeptBytes < 255) {
    EXPECT_EQ(static_cast<unsigned char>(info->ExtraText3[255]), CallerByte);
  }
}

// After 254 x's a two-byte character covers indexes 254 and 255; only its first byte would fit, so
// the cut falls back to 254. A four-byte form after 252 x's ends one byte too late and goes
// entirely, while after 251 x's it ends exactly at 255 and stays.
INSTANTIATE_TEST_SUITE_P(Adapter, LastFieldCut,
                         testing::Values(TLastFieldCase{"TwoByteCharacterStraddling", 254, Male, 254},
                                         TLastFieldCase{"FourByteFormStraddling", 252, "\x95\x34\xB2\x35", 252},
                                         TLastFieldCase{"FourByteFormEndingAtTheLimit", 251, "\x95\x34\xB2\x35", 255}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Scanning, RefusedKindsDeleteTheEarlierImagesWithoutCallingTheEngine) {
  ASSERT_EQ(adapter_.InitScanner(), 0);
  // 12 is the engine code for kind 2 but is no kind itself, so it must be refused and not passed
  // through.
  for (int32_t kind : {3, 4, -1, 7, 12}) {
    auto info = CallersRecord();
    // A good scan comes first in each round to create both images; without it the checks for their
    // deletion would pass with nothing deleted.
    ASSERT_EQ(adapter_.Scan(0, 0, 0, info.get()), 0);
    ASSERT_TRUE(ImageExists("ImgA.bmp") && ImageExists("image.bmp"));

    EXPECT_EQ(adapter_.Scan(kind, 0, 0, info.get()), 1) << "kind " << kind;
    EXPECT_FALSE(ImageExists("ImgA.bmp")) << "kind " << kind;
    EXPECT_FALSE(ImageExists("image.bmp")) << "kind " << kind;
  }
  const auto calls = adapter_.EngineCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), ScanCall(adapter_, 1)), 5) << "only the kind 0 scans";
  // One load and five kind 0 scans make 6, so the refused kinds added no line of any sort.
  EXPECT_EQ(calls.size(), 6u);
}

TEST_F(Scanning, ScanBeforeInitScannerFailsAndStillDeletesTheImages) {
  // The test writes the images itself, since no engine scan can have made them before InitScanner.
  WriteFileBytes(adapter_.Folder() + "ImgA.bmp", "old");
  WriteFileBytes(adapter_.Folder() + "image.bmp", "old");
  auto info = CallersRecord();

  EXPECT_EQ(adapter_.Scan(0, 0, 0, info.get()), 1);

  EXPECT_FALSE(ImageExists("ImgA.bmp"));
  EXPECT_FALSE(ImageExists("image.bmp"));
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre());
  EXPECT_EQ(static_cast<unsigned char>(info->Name[0]), CallerByte);
}

TEST_F(Scanning, NullRecordFailsWithoutCallingTheEngine) {
  ASSERT_EQ(adapter_.InitScanner(), 0);
  EXPECT_EQ(adapter_.Scan(0, 0, 0, nullptr), 1);
  EXPECT_THAT(adapter_.EngineCalls(), ElementsAre("lLoadIdcardLibrary"));
}

TEST_F(Scanning, FailedEngineScanLeavesTheRecordUntouchedAndNoPaths) {
  // The scripted engine still fills its block and writes both images before returning 3. The
  // adapter must therefore check the result before it copies anything, and it answers 1, not the
  // engine's own code.
  adapter_.SetEngineFile("scan-result", "3");
  auto info = CallersRecord();
  char imageAPath[260] = "";
  char imagePath[260] = "";

  ASSERT_EQ(adapter_.InitScanner(), 0);
  EXPECT_EQ(adapter_.Scan(0, 0, 0, info.get()), 1);

  EXPECT_EQ(static_cast<unsigned char>(info->Name[0]), CallerByte);
  // The record's last byte, checked along with the first to catch a partial fill at either end.
  EXPECT_EQ(static_cast<unsigned char>(reinterpret_cast<const char*>(info.get())[sizeof(ScanInfo) - 1]), CallerByte);
  EXPECT_EQ(adapter_.GetScandImagePath(imageAPath, imagePath, 260), 1) << "images exist, but the scan failed";
}

TEST_F(Scanning, NoPathsAfterALaterFailedScan) {
  auto info = CallersRecord();
  char imageAPath[260] = "";
  char imagePath[260] = "";
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.Scan(0, 0, 0, info.get()), 0);
  ASSERT_EQ(adapter_.GetScandImagePath(imageAPath, imagePath, 260), 0);

  // The answer follows the latest scan: a refused kind must also cancel the paths of the success
  // before it.
  EXPECT_EQ(adapter_.Scan(3, 0, 0, info.get()), 1);
  EXPECT_EQ(adapter_.GetScandImagePath(imageAPath, imagePath, 260), 1);
}

TEST_F(Scanning, NoPathsBeforeAScanOrIntoNullBuffers) {
  char path[260] = "";
  // One buffer can serve for both paths here because a refused call copies nothing.
  EXPECT_EQ(adapter_.GetScandImagePath(path, path, 260), 1);

  auto info = CallersRecord();
  ASSERT_EQ(adapter_.InitScanner(), 0);
  // After this success the null pointer is the one reason left for refusing, and the two calls
  // below try it in each position.
  ASSERT_EQ(adapter_.Scan(0, 0, 0, info.get()), 0);
  EXPECT_EQ(adapter_.GetScandImagePath(nullptr, path, 260), 1);
  EXPECT_EQ(adapter_.GetScandImagePath(path, nullptr, 260), 1);
}

struct TPathCase {
  const char* Label;
  size_t FolderLength;  // 0: the short temporary folder
  // With the short folder, 249 is refused and 250 accepted; a longer path needs its own length
  // plus one for the NUL.
  int32_t BufferSize;
  const char* SkippedImage;  // the engine leaves out this image; empty: none
  int32_t Result;
};
void PrintTo(const TPathCase& testCase, std::ostream* out) { *out << testCase.Label; }

// Builds its own adapter instead of using the Scanning fixture, because the folder length is a
// constructor argument that changes with the case.
class ScanImagePaths : public testing::TestWithParam<TPathCase> {};

TEST_P(ScanImagePaths, CopiesBothPathsOrNothing) {
  const TPathCase& pathCase = GetParam();
  TAdapterUnderTest adapter(EEngine::Fake, pathCase.FolderLength);
  adapter.Load();
  if (*pathCase.SkippedImage != '\0') adapter.SetEngineFile(std::string("skip-") + pathCase.SkippedImage, "");
  auto info = CallersRecord();
  ASSERT_EQ(adapter.InitScanner(), 0);
  // The scan succeeds even when an image was left out; the missing file is reported by
  // GetScandImagePath alone.
  ASSERT_EQ(adapter.Scan(0, 0, 0, info.get()), 0);

  std::vector<char> imageAPath(static_cast<size_t>(pathCase.BufferSize), 'z');
  std::vector<char> imagePath(static_cast<size_t>(pathCase.BufferSize), 'z');
  EXPECT_EQ(adapter.GetScandImagePath(imageAPath.data(), imagePath.data(), pathCase.BufferSize), pathCase.Result);

  if (pathCase.Result == 0) {
    EXPECT_EQ(std::string(imageAPath.data()), adapter.Folder() + Separator + "ImgA.bmp");
    EXPECT_EQ(std::string(imagePath.data()), adapter.Folder() + Separator + "image.bmp");
  } else {
    // Compares the whole buffer. With a folder of 241 and a buffer of 251 the first path fits and
    // the second does not, so copying the first before measuring the second would show here.
    EXPECT_EQ(std::string(imageAPath.begin(), imageAPath.end()), std::string(imageAPath.size(), 'z'));
    EXPECT_EQ(std::string(imagePath.begin(), imagePath.end()), std::string(imagePath.size(), 'z'));
  }
}

// A folder of 241 bytes gives paths of 250 ("ImgA.bmp") and 251 ("image.bmp") bytes before the NUL.
INSTANTIATE_TEST_SUITE_P(Adapter, ScanImagePaths,
                         testing::Values(TPathCase{"BufferOf249", 0, 249, "", 1},
                                         TPathCase{"BufferOf250", 0, 250, "", 0},
                                         TPathCase{"ImgAMissing", 0, 250, "ImgA", 1},
                                         TPathCase{"ImageMissing", 0, 250, "image", 1},
                                         TPathCase{"LongFolderOneLongPath", 241, 251, "", 1},
                                         TPathCase{"LongFolderPathsFit", 241, 252, "", 0}),
                         [](const auto& info) { return std::string(info.param.Label); });

// Pointer-sized values with high bytes set, on 32-bit as on 64-bit systems.
constexpr intptr_t WideArgument = static_cast<intptr_t>(sizeof(intptr_t) == 8 ? 0x12345678abcdefULL : 0x12abcdefULL);
// Needs more than 32 bits where pointers have 64, so a result narrowed to int32_t on its way back
// would differ.
constexpr intptr_t WideResult = static_cast<intptr_t>(sizeof(intptr_t) == 8 ? 0x123456789abcdefULL : 0x1289abcdULL);

struct TCalibrationCase {
  const char* Label;
  intptr_t Arguments[6];
  intptr_t Result;
};
void PrintTo(const TCalibrationCase& testCase, std::ostream* out) { *out << testCase.Label; }

class Calibration : public testing::TestWithParam<TCalibrationCase> {};

TEST_P(Calibration, PassesArgumentsAndResultUnchanged) {
  const TCalibrationCase& calibration = GetParam();
  TAdapterUnderTest adapter(EEngine::Fake);
  // Written as decimal text, which the engine parses back to the same value, negative ones
  // included.
  adapter.SetEngineFile("calibrate-result", std::to_string(calibration.Result));
  adapter.Load();
  const intptr_t* a = calibration.Arguments;

  // No InitScanner first: calibration does not need a started engine.
  EXPECT_EQ(adapter.Calibration562(a[0], a[1], a[2], a[3], a[4], a[5]), calibration.Result);

  std::string expected = "lCalibrateScanner";
  for (intptr_t argument : calibration.Arguments) expected += " " + std::to_string(argument);
  // The calibration call must be the sole line, so the adapter may not start the engine on its own
  // first.
  EXPECT_THAT(adapter.EngineCalls(), ElementsAre(expected));
}

// Six different small values expose swapped arguments; the extremes expose lost high bits or a
// lost sign.
INSTANTIATE_TEST_SUITE_P(
    Adapter, Calibration,
    testing::Values(TCalibrationCase{"SmallValues", {1, 2, 3, 4, 5, 6}, 0},
                    TCalibrationCase{"Extremes", {INTPTR_MIN, INTPTR_MAX, -1, 0, WideArgument, 42}, -7},
                    TCalibrationCase{"WideResult", {0, 0, 0, 0, 0, 0}, WideResult}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(CalibrationWithoutEngine, AnswersOneAndCallsNothing) {
  TAdapterUnderTest adapter(EEngine::Fake);
  // Scripts 0 so that the 1 expected below cannot have come from the engine.
  adapter.SetEngineFile("calibrate-result", "0");
  adapter.Load();
  ASSERT_EQ(adapter.UninScanner(), 1);

  EXPECT_EQ(adapter.Calibration562(1, 2, 3, 4, 5, 6), 1);
  // Looks just for the calibration call, since the log may also hold the "unloaded" line the
  // engine writes when it is unloaded.
  EXPECT_THAT(adapter.EngineCalls(), Not(Contains(HasSubstr("lCalibrateScanner"))));
}

}  // namespace
