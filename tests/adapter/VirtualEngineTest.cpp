// The shipped virtual reader, read through the adapter as a PMS developer would: the card file,
// the switch file, the photo, and what the other engine functions answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "AdapterUnderTest.h"
#include "TempFolder.h"
#include "Vexlo.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Whether the virtual reader can write characters GBK lacks: Wine 8 has no GB18030 code page, and
// the Windows engine then falls back to GBK.
bool EngineWritesGb18030() {
#ifdef _WIN32
  return IsValidCodePage(54936);
#else
  return true;
#endif
}

// Runs from the last byte down, shifting each earlier byte in below: CE 97 00 00 gives 0, 0, 0x97
// and then 0x97CE, which is 38862. The cast keeps a byte above 0x7F from being sign-extended over
// the higher bits. The caller must make sure that at + count lies within bytes, and count may be 4
// at most.
uint32_t LittleEndian(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Each test gets a fresh adapter with the virtual engine, loaded before the test's body runs. The
// body then puts the card, document or switch files beside the engine itself.
class VirtualReader : public testing::Test {
 protected:
  void SetUp() override { adapter_.Load(); }

  // Starts the engine and reads in one step. A refused start gives -1, so a test that expects 1
  // also shows that the start worked and the read failed.
  int32_t Read(IdCardInfo& info) {
    if (adapter_.InitScanner() != 0) return -1;
    return adapter_.ReadCard(&info);
  }

  TAdapterUnderTest adapter_{EEngine::Virtual};
};

TEST_F(VirtualReader, ReadsTheCardFileInGb18030) {
  // The content mixes a byte order mark, a comment, an empty line, both kinds of line ending and
  // blanks around the equals sign. The exact comparisons below show that none of this ends up in a
  // value.
  adapter_.SetEngineFile("card.txt",
                         "\xEF\xBB\xBF# a card\r\n"
                         "Name = 张伟\r\n"
                         "Sex=男\r\n"
                         "\r\n"
                         "Nation=汉\n"
                         "BirthDate=19900101\n"
                         "Address=北京\n"
                         "IdNumber=11010119900101123X\n"
                         "Authority=北京\n"
                         "ValidFrom=20150101\n"
                         "ValidTo=20350101\n");
  IdCardInfo info{};

  ASSERT_EQ(Read(info), 0);

  // The card file is UTF-8 and the result is GB18030, so the six bytes of 张伟 come back as four: D5
  // C5 and CE B0.
  EXPECT_STREQ(info.Name, "\xD5\xC5\xCE\xB0");
  EXPECT_STREQ(info.Sex, "\xC4\xD0");
  EXPECT_STREQ(info.Nation, "\xBA\xBA");
  EXPECT_STREQ(info.BirthDate, "19900101");
  EXPECT_STREQ(info.Address, "\xB1\xB1\xBE\xA9");
  EXPECT_STREQ(info.IdNumber, "11010119900101123X");
  EXPECT_STREQ(info.Authority, "\xB1\xB1\xBE\xA9");
  EXPECT_STREQ(info.ValidFrom, "20150101");
  EXPECT_STREQ(info.ValidTo, "20350101");
}

// Names with characters GBK lacks: 䶮 (two bytes), 𠮷 and 𪚥 (four bytes), a Vietnamese name.
TEST_F(VirtualReader, KeepsCharactersBeyondGbk) {
  if (!EngineWritesGb18030()) GTEST_SKIP() << "no GB18030 code page on this system";
  adapter_.SetEngineFile("card.txt",
                         "Name=张𠮷䶮𪚥\n"
                         "Address=Nguyễn Văn An, 北京\n"
                         "Authority=ئۇيغۇر\n");
  IdCardInfo info{};

  ASSERT_EQ(Read(info), 0);

  // Twelve bytes for four characters: D5 C5, then 95 34 B2 35 for 𠮷, FE 9F for 䶮 and 98 35 EE 37
  // for 𪚥.
  EXPECT_STREQ(info.Name, "\xD5\xC5\x95\x34\xB2\x35\xFE\x9F\x98\x35\xEE\x37");
  // Plain ASCII letters stay one byte each among the four-byte forms. A hex escape in C++ takes in
  // every hex digit that follows it, so a letter from a to f straight after one would change the
  // byte; the n here ends it.
  EXPECT_STREQ(info.Address, "Nguy\x81\x36\x84\x31n V\x81\x30\x8C\x30n An, \xB1\xB1\xBE\xA9");
  // Six letters of four bytes each. The second and the fifth are the same letter, hence the same
  // bytes twice.
  EXPECT_STREQ(info.Authority,
               "\x81\x31\x83\x38\x81\x31\x93\x39\x81\x31\x87\x34\x81\x31\x85\x38\x81\x31\x93\x39\x81\x31\x84\x39");
}

// The size follows from the picture: a row of 102 pixels takes 306 bytes, padded to 308 because
// BMP rows end on a multiple of four; 126 rows make 38808 bytes, and the 54 bytes of headers bring
// it to 38862.
TEST_F(VirtualReader, WritesABmpPhotoOf38862Bytes) {
  adapter_.SetEngineFile("card.txt", "Name=x\n");
  IdCardInfo info{};
  ASSERT_EQ(Read(info), 0);

  std::vector<uint8_t> buffer(ZRD_ID_CARD_IMAGE_SIZE);
  ASSERT_EQ(adapter_.GetIDCardImage(buffer.data(), ZRD_ID_CARD_IMAGE_SIZE), 0);
  const std::string photo(buffer.begin(), buffer.end());
  EXPECT_EQ(photo.substr(0, 2), "BM");
  EXPECT_EQ(LittleEndian(photo, 2, 4), 38862u);   // file size
  EXPECT_EQ(LittleEndian(photo, 10, 4), 54u);     // pixels start
  EXPECT_EQ(LittleEndian(photo, 18, 4), 102u);    // width
  EXPECT_EQ(LittleEndian(photo, 22, 4), 126u);    // height
  EXPECT_EQ(LittleEndian(photo, 28, 2), 24u);     // bits per pixel
  // The whole buffer is compared, so the file in the work folder must be exactly
  // ZRD_ID_CARD_IMAGE_SIZE bytes long as well as equal in content.
  EXPECT_EQ(ReadFileBytes(adapter_.WorkFolder() / "image.bmp"), photo);
}

// Ties the sample to a sex, a nation and an 18-character number, but the name merely has to be
// present, so it can be changed without touching this test.
TEST_F(VirtualReader, ReadsTheShippedSampleCard) {
  std::filesystem::copy_file(SAMPLE_CARD_FILE, adapter_.Folder() + "card.txt");
  IdCardInfo info{};
  ASSERT_EQ(Read(info), 0);
  EXPECT_STREQ(info.Sex, "\xC4\xD0");
  EXPECT_STREQ(info.Nation, "\xBA\xBA");
  EXPECT_EQ(std::strlen(info.IdNumber), 18u);
  EXPECT_GT(std::strlen(info.Name), 0u);
}

TEST_F(VirtualReader, UnpluggedReaderRefusesToStart) {
  adapter_.SetEngineFile("card.txt", "Name=x\n");
  // An empty file is enough, as its presence is the switch. The usable card file beside it leaves
  // the switch as the one reason for the refusal.
  adapter_.SetEngineFile("reader-unplugged", "");
  EXPECT_EQ(adapter_.InitScanner(), 1);
}

// Label becomes the last part of the test's name, so it must be unique in its list and made of
// letters, digits or underscores.
struct TCardFileCase {
  const char* Label;
  const char* Content;  // null: no card file
};
// GoogleTest finds this by its name and signature. Without it a failure would show the struct as
// raw bytes, which here are two pointers.
void PrintTo(const TCardFileCase& testCase, std::ostream* out) { *out << testCase.Label; }

class VirtualReaderWithoutACard : public VirtualReader, public testing::WithParamInterface<TCardFileCase> {};

// The start has to succeed in these cases, since Read would otherwise give -1. The failure comes
// from the read, which must not leave a photo behind either.
TEST_P(VirtualReaderWithoutACard, ReadsNothing) {
  if (GetParam().Content != nullptr) adapter_.SetEngineFile("card.txt", GetParam().Content);
  IdCardInfo info{};
  EXPECT_EQ(Read(info), 1);
  EXPECT_FALSE(std::filesystem::exists(adapter_.WorkFolder() / "image.bmp"));
}

// Several cases put a good Name line before or around the bad one, so a single bad line must
// reject the whole file. Sex=男男男男 takes eight bytes in GBK. FF does not occur in UTF-8, F0 A0 AE
// is 𠮷 without its fourth byte, and ED A0 80 would encode the surrogate U+D800.
INSTANTIATE_TEST_SUITE_P(Engine, VirtualReaderWithoutACard,
                         testing::Values(TCardFileCase{"NoCardFile", nullptr},
                                         TCardFileCase{"UnknownKey", "Name=x\nNickname=y\n"},
                                         TCardFileCase{"LineWithoutEquals", "Name=x\nSex\n"},
                                         TCardFileCase{"KeyTwice", "Name=x\nName=y\n"},
                                         TCardFileCase{"ValueTooLongForItsPlace", "Sex=男男男男\n"},
                                         TCardFileCase{"NotUtf8", "Name=\xFF\xFE\n"},
                                         TCardFileCase{"FourByteFormCutShort", "Name=\xF0\xA0\xAE\n"},
                                         TCardFileCase{"EncodedSurrogate", "Name=\xED\xA0\x80\n"}),
                         [](const auto& info) { return std::string(info.param.Label); });

// A valid card file of exactly size bytes: the card, then a comment that fills it up.
std::string CardFileOfSize(std::size_t size) {
  // The opening is 8 characters long and the closing line feed is one more, so size must be at
  // least 9; a smaller one would cut into the card. For 65536 the text grows to 65535 characters,
  // and the line feed makes it exact.
  std::string text = "Name=x\n#";
  text.resize(size - 1, 'x');
  return text + "\n";
}

// Make is a plain function pointer, so the lambdas in the table below cannot capture anything;
// what they need must come in through file.
struct TOddFileCase {
  const char* Label;
  // Puts the file in the engine's folder, under the given name.
  void (*Make)(const std::filesystem::path& file);
};
void PrintTo(const TOddFileCase& testCase, std::ostream* out) { *out << testCase.Label; }

class VirtualReaderWithAnOddFile : public VirtualReader, public testing::WithParamInterface<TOddFileCase> {};

// Such a file counts as missing: no card on the reader, no document on the scanner. Read whole,
// a link to /dev/zero would hold the adapter's lock while the process grew without end.
TEST_P(VirtualReaderWithAnOddFile, CountsAsMissing) {
  // Both names are made before the start, so one engine run covers the card and the document.
  for (const char* name : {"card.txt", "document.txt"}) GetParam().Make(adapter_.Folder() + name);
  IdCardInfo card{};
  EXPECT_EQ(Read(card), 1);
  EXPECT_FALSE(std::filesystem::exists(adapter_.WorkFolder() / "image.bmp"));
  // This needs no start of its own: Read has started the engine, as its result of 1 and not -1
  // shows.
  ScanInfo document{};
  EXPECT_EQ(adapter_.Scan(0, 0, 0, &document), 1);
}

// The two size cases hold a card that would be valid if it were shorter: 65 * 1024 is 66560 bytes
// and 64 * 1024 + 1 is 65537. Their length is therefore what makes them count as missing.
const TOddFileCase OddFiles[] = {
#ifndef _WIN32
    // Windows has no /dev/zero, and no links without a right of their own.
    {"LinkToDevZero", [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); }},
#endif
    {"Of65KiB", [](const std::filesystem::path& file) { WriteFileBytes(file, CardFileOfSize(65 * 1024)); }},
    {"OneByteOver64KiB", [](const std::filesystem::path& file) { WriteFileBytes(file, CardFileOfSize(64 * 1024 + 1)); }},
    {"Folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); }},
};

INSTANTIATE_TEST_SUITE_P(Engine, VirtualReaderWithAnOddFile, testing::ValuesIn(OddFiles),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(VirtualReader, ReadsACardFileOfExactly64KiB) {
  // The near side of the limit: 65536 bytes are still read, while OneByteOver64KiB above is
  // refused at 65537.
  adapter_.SetEngineFile("card.txt", CardFileOfSize(64 * 1024));
  IdCardInfo info{};
  ASSERT_EQ(Read(info), 0);
  EXPECT_STREQ(info.Name, "x");
}

// Holds an IdNumber and a DocNumber with different values, so a test can tell which of them
// reached the result. Authority is left out because a document file with that key is refused.
constexpr char SampleDocument[] =
    "Name=张伟\nSex=男\nNation=汉\nBirthDate=19900101\nAddress=北京\nIdNumber=11010119900101123X\n"
    "ValidFrom=20150101\nValidTo=20350101\nDocNumber=E12345678\nText1=ZHANG WEI\nText2=two\nText3=three\n";

// Nation and DocNumber are the results expected for Kind; the input is the same SampleDocument in
// each case.
struct TDocumentCase {
  const char* Label;
  int32_t Kind;
  const char* Nation;
  const char* DocNumber;
};
void PrintTo(const TDocumentCase& testCase, std::ostream* out) { *out << testCase.Label; }

class VirtualScanner : public VirtualReader, public testing::WithParamInterface<TDocumentCase> {};

TEST_P(VirtualScanner, RecognisesTheDocumentFileAndWritesTwoBmpImages) {
  adapter_.SetEngineFile("document.txt", SampleDocument);
  ScanInfo info{};
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.Scan(GetParam().Kind, 0, 0, &info), 0);

  EXPECT_STREQ(info.Name, "\xD5\xC5\xCE\xB0");
  EXPECT_STREQ(info.Sex, "\xC4\xD0");
  EXPECT_STREQ(info.Nation, GetParam().Nation);
  EXPECT_STREQ(info.BirthDate, "19900101");
  EXPECT_STREQ(info.Address, "\xB1\xB1\xBE\xA9");
  EXPECT_STREQ(info.ValidFrom, "20150101");
  EXPECT_STREQ(info.ValidTo, "20350101");
  EXPECT_STREQ(info.DocNumber, GetParam().DocNumber);
  EXPECT_STREQ(info.ExtraText1, "ZHANG WEI");
  EXPECT_STREQ(info.ExtraText2, "two");
  EXPECT_STREQ(info.ExtraText3, "three");

  char imageAPath[260];
  char imagePath[260];
  // This must be an ASSERT: the two buffers are not initialised, and the loop below would read
  // them as paths if the call had failed.
  ASSERT_EQ(adapter_.GetScandImagePath(imageAPath, imagePath, 260), 0);
  for (const char* path : {imageAPath, imagePath}) {
    const std::string image = ReadFileBytes(path);
    // Stops here when the header is incomplete, since LittleEndian does not check that the offsets
    // up to 29 lie within the string.
    ASSERT_GT(image.size(), 54u) << path;
    EXPECT_EQ(image.substr(0, 2), "BM");
    // The size in the header is held against the real length of the file. A row of 856 pixels
    // takes 2568 bytes, already a multiple of four, so these images have no row padding.
    EXPECT_EQ(LittleEndian(image, 2, 4), image.size());
    EXPECT_EQ(LittleEndian(image, 18, 4), 856u);
    EXPECT_EQ(LittleEndian(image, 22, 4), 540u);
    EXPECT_EQ(LittleEndian(image, 28, 2), 24u);
  }
}

// The kind changes two fields: kind 1 leaves Nation empty although the file gives one, and kinds 5
// and 6 return the file's IdNumber in DocNumber.
INSTANTIATE_TEST_SUITE_P(Engine, VirtualScanner,
                         testing::Values(TDocumentCase{"Kind0", 0, "\xBA\xBA", "E12345678"},
                                         TDocumentCase{"Kind1", 1, "", "E12345678"},
                                         TDocumentCase{"Kind2", 2, "\xBA\xBA", "E12345678"},
                                         TDocumentCase{"Kind5", 5, "\xBA\xBA", "11010119900101123X"},
                                         TDocumentCase{"Kind6", 6, "\xBA\xBA", "11010119900101123X"}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(VirtualReader, ScansADocumentWithCharactersBeyondGbk) {
  if (!EngineWritesGb18030()) GTEST_SKIP() << "no GB18030 code page on this system";
  // The same name as in the card test must give the same bytes here, and a text field has to keep
  // such characters too.
  adapter_.SetEngineFile("document.txt", "Name=张𠮷䶮𪚥\nText1=Nguyễn Văn An\n");
  ScanInfo info{};
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.Scan(0, 0, 0, &info), 0);

  EXPECT_STREQ(info.Name, "\xD5\xC5\x95\x34\xB2\x35\xFE\x9F\x98\x35\xEE\x37");
  EXPECT_STREQ(info.ExtraText1, "Nguy\x81\x36\x84\x31n V\x81\x30\x8C\x30n An");
}

TEST_F(VirtualReader, ScansNothingWithoutAUsableDocumentFile) {
  ScanInfo info{};
  ASSERT_EQ(adapter_.InitScanner(), 0);
  EXPECT_EQ(adapter_.Scan(0, 0, 0, &info), 1);
  // Authority is accepted in card.txt but not in document.txt, where it makes the file unusable in
  // spite of the good Name line.
  adapter_.SetEngineFile("document.txt", "Name=x\nAuthority=y\n");
  EXPECT_EQ(adapter_.Scan(0, 0, 0, &info), 1);
  // Checked after both scans, so neither the missing file nor the refused one may leave an image.
  EXPECT_FALSE(std::filesystem::exists(adapter_.Folder() + "ImgA.bmp"));
}

TEST_F(VirtualReader, ScansTheShippedSampleDocument) {
  std::filesystem::copy_file(SAMPLE_DOCUMENT_FILE, adapter_.Folder() + "document.txt");
  ScanInfo info{};
  ASSERT_EQ(adapter_.InitScanner(), 0);
  ASSERT_EQ(adapter_.Scan(0, 0, 0, &info), 0);
  EXPECT_GT(std::strlen(info.Name), 0u);
  EXPECT_GT(std::strlen(info.DocNumber), 0u);
}

TEST_F(VirtualReader, CalibrationIsLoggedBesideTheEngine) {
  // No start comes first, so calibration has to work without one. The negative value and
  // INTPTR_MAX show that sign and full width survive the way to the engine: in a 64-bit build the
  // last value would not fit into 32 bits. The second call shows that the log is appended to, one
  // line a call.
  EXPECT_EQ(adapter_.Calibration562(1, -2, 3, 4, 5, INTPTR_MAX), 0);
  EXPECT_EQ(adapter_.Calibration562(0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(ReadFileBytes(adapter_.Folder() + "calibration.log"),
            "1 -2 3 4 5 " + std::to_string(INTPTR_MAX) + "\n0 0 0 0 0 0\n");
}

// The functions the adapter binds but does not call, called directly.
class VirtualEngineFunctions : public testing::Test {
 protected:
  void SetUp() override {
    // The engine gets a folder of its own, so the card and document files that a test writes there
    // are the ones it finds beside itself.
    std::filesystem::copy_file(VIRTUAL_ENGINE_FILE, folder_ / EngineFileName);
    engine_ = OpenTestLibrary(folder_ / EngineFileName);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp has thrown, and engine_ is then still null. It also
    // runs before the members are destroyed, so the library is closed while folder_ still exists.
    if (engine_ != nullptr) CloseTestLibrary(engine_);
  }

  // TFunction is a function type from Vexlo.h. The calling convention is checked at compile time,
  // but nothing ties the type to the name, so the caller must pass a matching pair.
  template <typename TFunction>
  TFunction* Function(const char* name) {
    static_assert(TIsLibraryConvention<TFunction*>::value, "the engine's functions are called as VEXLO_CALL");
    return reinterpret_cast<TFunction*>(TestLibraryFunction(engine_, name));
  }

  TTempFolder folder_;
  void* engine_ = nullptr;
};

// Nothing here calls lLoadIdcardLibrary, so these functions must answer without a start.
TEST_F(VirtualEngineFunctions, AnswerAsDocumented) {
  char text[64];
  EXPECT_EQ(Function<VexloGetVersionInfoFn>("lGetVersionInfo")(text, sizeof text), 0);
  EXPECT_STREQ(text, "Vexlo virtual reader 1.0");
  EXPECT_EQ(Function<VexloGetVidPidSNFn>("lGetVidPidSN")(text, sizeof text), 0);
  EXPECT_STREQ(text, "0000:0000:VIRTUAL0001");
  // The text has 21 characters and needs 22 bytes with its terminator, so 5 must give an error.
  EXPECT_NE(Function<VexloGetVidPidSNFn>("lGetVidPidSN")(text, 5), 0) << "too small a buffer";
  EXPECT_NE(Function<VexloGetBarcodeResultFn>("lGetBarcodeResult")(text, sizeof text), 0);
  EXPECT_EQ(Function<VexloGetButtonDownTypeFn>("lGetButtonDownType")(), 0);
  EXPECT_EQ(Function<VexloCalibrateNeededFn>("lCalibrateNeeded")(), 0);
}

TEST_F(VirtualEngineFunctions, ReadsOnlyAfterAStart) {
  WriteFileBytes(folder_ / "card.txt", "Name=x\n");
  std::vector<uint8_t> block(VEXLO_RESULT_SIZE);
  const std::string photo = (folder_ / "photo.bmp").string();
  auto* readRfid = Function<VexloReadRFIDFn>("lReadRFID");

  // The same call is made three times with the same card in place; what differs is whether the
  // engine is started, so the results show the effect of the start and of the release.
  EXPECT_NE(readRfid(block.data(), photo.c_str()), 0);
  ASSERT_EQ(Function<VexloLoadIdcardLibraryFn>("lLoadIdcardLibrary")(), 0);
  EXPECT_EQ(readRfid(block.data(), photo.c_str()), 0);
  // The name is at the very start of the block and ends with a null, so the block can be read as a
  // string directly.
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data()), "x");
  ASSERT_EQ(Function<VexloFreeIdcardLibraryFn>("lFreeIdcardLibrary")(), 0);
  EXPECT_NE(readRfid(block.data(), photo.c_str()), 0);
}

TEST_F(VirtualEngineFunctions, ScanImagesWithoutRecognitionWhenADocumentLies) {
  const std::string imageA = (folder_ / "a.bmp").string();
  const std::string image = (folder_ / "b.bmp").string();
  auto* scanImgFileEx = Function<VexloScanImgFileExFn>("lScanImgFileEx");
  ASSERT_EQ(Function<VexloLoadIdcardLibraryFn>("lLoadIdcardLibrary")(), 0);

  // The engine is started but there is no document, so the missing file is what makes this fail.
  EXPECT_NE(scanImgFileEx(imageA.c_str(), image.c_str()), 0);
  // Written after the start, so the engine has to look for the document when it scans and not just
  // when it starts.
  WriteFileBytes(folder_ / "document.txt", "Name=x\n");
  EXPECT_EQ(scanImgFileEx(imageA.c_str(), image.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(imageA).substr(0, 2), "BM");
  EXPECT_EQ(ReadFileBytes(image).substr(0, 2), "BM");
  EXPECT_EQ(Function<VexloScanImgFileFn>("lScanImgFile")((folder_ / "c.bmp").string().c_str()), 0);
  EXPECT_EQ(ReadFileBytes(folder_ / "c.bmp").substr(0, 2), "BM");
}

}  // namespace
