/*
 * Checks the conversions between GB18030 bytes, UTF-16 and UTF-8, and DecodeRequest, which turns
 * request bytes into UTF-16. Each table holds inputs with their expected results, and a test body
 * converts one row and compares the whole text. The first table runs in both directions because
 * its rows must survive the round trip; the tables of damaged input run one way, since a question
 * mark no longer tells what it replaced. DecodeRequest follows rules of its own: a broken form
 * empties the whole result instead of leaving question marks.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TAnsiCase {
  const char* Name;
  std::string Ansi;
  std::u16string Text;
};

// GB18030 bytes and the UTF-16 text they stand for: GBK text at its GBK bytes, everything else
// in two- or four-byte forms.
const TAnsiCase AnsiCases[] = {
    {"Empty", "", u""},
    {"Ascii", "PoliceResponse 200", u"PoliceResponse 200"},
    {"Chinese", "\xD6\xD0\xCE\xC4", u"中文"},
    {"ChineseWithAscii", "\xCA\xD5\xB5\xBD\xCF\xFB\xCF\xA2\x3A\x20", u"收到消息: "},
    {"MiddleDot", "\xA1\xA4", u"·"},
    {"SmallRomanNumeral", "\xA2\xA1", u"ⅰ"},
    {"EuroSign", "\xA2\xE3", u"€"},
    {"ExtensionAInTwoBytes", "\xFE\x9F", u"\u4DAE"},
    {"ExtensionBInFourBytes", "\x95\x34\xB2\x35", u"\U00020BB7"},
    {"ExtensionBAnother", "\x98\x35\xEE\x37", u"\U0002A6A5"},
    {"Vietnamese", "Nguy\x81\x36\x84\x31n", u"Nguy\u1EC5n"},
    {"Uyghur", "\x81\x31\x83\x38", u"\u0626"},
    {"NoBreakSpace", "a\x81\x30\x84\x32" "b", u"a\u00A0b"},
    {"Emoji", "\x94\x39\xFC\x36", u"\U0001F600"},
    {"HighestCharacter", "\xE3\x32\x9A\x35", u"\U0010FFFF"},
    {"GbkNameAroundRareOnes", "\xD5\xC5\x95\x34\xB2\x35\xC8\xFD", u"张\U00020BB7三"},
};

// Both tests below use this fixture, so each row is converted once in either direction and a new
// row must hold for both.
class AnsiConversion : public testing::TestWithParam<TAnsiCase> {};

TEST_P(AnsiConversion, AnsiToUtf16) { EXPECT_EQ(AnsiToUtf16(GetParam().Ansi), GetParam().Text); }

TEST_P(AnsiConversion, Utf16ToAnsi) { EXPECT_EQ(Utf16ToAnsi(GetParam().Text), GetParam().Ansi); }

INSTANTIATE_TEST_SUITE_P(Both, AnsiConversion, testing::ValuesIn(AnsiCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Literals in these tables are split where a hex digit follows an escape: \x takes in as many hex
// digits as come after it, so "\xFF" "B" written in one piece would be a single escape too large
// for a char.
struct TUndefinedAnsiCase {
  const char* Name;
  std::string Ansi;
  std::u16string Text;
};

// The rows fix how many bytes one question mark stands for. A lead byte without a valid trail byte
// is replaced alone, and reading resumes at the next byte: 95 34 B2 gives "?4?", because 0x34 is
// the digit 4. A complete four-byte form past the last code point is replaced as a whole: E3 32 9A
// 35 is U+10FFFF, so E3 32 9A 36 gives one "?".
const TUndefinedAnsiCase UndefinedAnsiCases[] = {
    {"SingleByteFF", "A\xFF" "B", u"A?B"},
    {"LeadByteBeforeNoTrailByte", "A\x81\x7F" "B", u"A?\x7F" u"B"},
    {"FourByteFormBeyondUnicodeIsOneCharacter", "A\xE3\x32\x9A\x36" "B", u"A?B"},
    {"LeadByteBeforeDigitCutShort", "\x81" "0", u"?0"},
    {"FourByteFormCutShort", "\x95\x34\xB2", u"?4?"},
    {"LeadByteCutShort", "A\xD6", u"A?"},
    {"GoodAfterBad", "\xFF\xD6\xD0", u"?中"},
    // Text written in code page 936 before held the euro sign as this one byte.
    {"EuroSignOfCodePage936", "\x80" "5", u"€5"},
};

class UndefinedAnsi : public testing::TestWithParam<TUndefinedAnsiCase> {};

TEST_P(UndefinedAnsi, BecomesQuestionMark) { EXPECT_EQ(AnsiToUtf16(GetParam().Ansi), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(AnsiToUtf16, UndefinedAnsi, testing::ValuesIn(UndefinedAnsiCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TMissingCharacterCase {
  const char* Name;
  std::u16string Text;
  std::string Ansi;
};

// Half a surrogate pair has no GB18030 form, nor have a few private-use code points.
const TMissingCharacterCase MissingCharacterCases[] = {
    {"LoneHighSurrogate", u"a\xD800" u"b", "a?b"},
    {"ReversedPair", u"\xDC00\xD800", "??"},
    {"PrivateUseCodePointLeftOut", u"a\xE81E" u"b", "a?b"},
    {"LoneLowSurrogate", u"\xDC00", "?"},
    {"HighSurrogateAtEnd", u"\x4E2D\xD800", "\xD6\xD0?"},
};

// Each surrogate without a partner gives its own question mark, so the reversed pair DC00 D800
// gives two. In HighSurrogateAtEnd there is no next unit to look at, so the end of the text has to
// be checked before pairing.
class MissingCharacter : public testing::TestWithParam<TMissingCharacterCase> {};

TEST_P(MissingCharacter, BecomesQuestionMark) { EXPECT_EQ(Utf16ToAnsi(GetParam().Text), GetParam().Ansi); }

INSTANTIATE_TEST_SUITE_P(Utf16ToAnsi, MissingCharacter, testing::ValuesIn(MissingCharacterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Serves both directions: Utf16ToUtf8 reads Text and expects Utf8, Utf8ToUtf16 the reverse. The
// tables are separate because rows with replaced characters do not hold the other way round.
// ZeroUnit is built from a count, as a string made from a plain literal would end at the zero.
struct TUtf8Case {
  const char* Name;
  std::u16string Text;
  std::string Utf8;
};

// Well-formed UTF-8 whatever the UTF-16: a surrogate pair is one four-byte form, half a pair "?".
const TUtf8Case Utf16ToUtf8Cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"<PoliceResponse>", "<PoliceResponse>"},
    {"ZeroUnit", std::u16string(1, u'\0'), std::string(1, '\0')},
    {"TwoBytes", u"é", "\xC3\xA9"},
    {"ThreeBytes", u"中", "\xE4\xB8\xAD"},
    {"LastUnitBeforeSurrogates", u"\xD7FF", "\xED\x9F\xBF"},
    {"FirstUnitAfterSurrogates", u"\xE000", "\xEE\x80\x80"},
    {"LastUnit", u"\xFFFF", "\xEF\xBF\xBF"},
    {"LowestPair", u"\U00010000", "\xF0\x90\x80\x80"},
    {"ExtensionB", u"\U00020BB7", "\xF0\xA0\xAE\xB7"},
    {"HighestPair", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"PairBetweenText", u"张\U0002A6A5伟", "\xE5\xBC\xA0\xF0\xAA\x9A\xA5\xE4\xBC\x9F"},
    {"TwoPairsInARow", u"\U00020BB7\U00020BB7", "\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7"},
    {"LoneHighSurrogate", u"a\xD842" u"b", "a?b"},
    {"LoneHighSurrogateAtEnd", u"a\xDBFF", "a?"},
    {"LoneLowSurrogate", u"\xDFB7" u"b", "?b"},
    {"LowBeforeHigh", u"\xDC00\xD800", "??"},
    {"HighHighLow", u"\xD842\xD842\xDFB7", "?\xF0\xA0\xAE\xB7"},
};

// A high surrogate pairs only with the unit right after it. In HighHighLow the first D842 becomes
// "?", and D842 DFB7 still combine: 0x10000 + (0x42 << 10) + 0x3B7 is 0x20BB7, encoded as F0 A0 AE
// B7.
class Utf16ToUtf8Conversion : public testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf16ToUtf8Conversion, EncodesWellFormed) { EXPECT_EQ(Utf16ToUtf8(GetParam().Text), GetParam().Utf8); }

INSTANTIATE_TEST_SUITE_P(Table, Utf16ToUtf8Conversion, testing::ValuesIn(Utf16ToUtf8Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

const TUtf8Case Utf8ToUtf16Cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"abc", "abc"},
    {"TwoBytes", u"é", "\xC3\xA9"},
    {"Chinese", u"公安", "\xE5\x85\xAC\xE5\xAE\x89"},
    {"FourBytesBecomeSurrogatePair", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"HighestCharacter", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"BadContinuationEachByte", u"?" u"?<", "\xE4\xB8\x3C"},
    {"StrayContinuation", u"a?b", "a\x80" "b"},
    {"CutShortAtEnd", u"??", "\xE4\xB8"},
    {"OverlongTwoBytes", u"??", "\xC0\xAF"},
    {"OverlongThreeBytes", u"???", "\xE0\x80\xAF"},
    {"EncodedSurrogate", u"???", "\xED\xA0\x80"},
    {"BeyondUnicode", u"????", "\xF4\x90\x80\x80"},
    {"ByteFF", u"?", "\xFF"},
};

class Utf8ToUtf16Conversion : public testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8ToUtf16Conversion, DecodesStrictly) { EXPECT_EQ(Utf8ToUtf16(GetParam().Utf8), GetParam().Text); }

INSTANTIATE_TEST_SUITE_P(Table, Utf8ToUtf16Conversion, testing::ValuesIn(Utf8ToUtf16Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CodePage, Utf8ToAnsiOfASourceLiteral) {
  EXPECT_EQ(Utf8ToAnsi(u8"公安接口监听服务器已经启动..."),
            "\xB9\xAB\xB0\xB2\xBD\xD3\xBF\xDA\xBC\xE0\xCC\xFD\xB7\xFE\xCE\xF1\xC6\xF7\xD2\xD1\xBE\xAD\xC6\xF4\xB6\xAF...");
}

TEST(CodePage, AnsiToUtf8AndBack) {
  const std::string ansi = "\xD5\xC5\xC8\xFD \xC4\xD0";  // 张三 男
  // The UTF-8 in between is checked as well, so two mistakes that cancel each other out cannot
  // pass.
  const std::string utf8 = AnsiToUtf8(ansi);
  EXPECT_EQ(utf8, "\xE5\xBC\xA0\xE4\xB8\x89 \xE7\x94\xB7");
  EXPECT_EQ(Utf8ToAnsi(std::string_view(utf8)), ansi);
}

TEST(CodePage, Utf8ToAnsiKeepsCharactersBeyondGbk) {
  // 𠮷 and 中: the first in a four-byte form, the second at its GBK bytes.
  EXPECT_EQ(Utf8ToAnsi(std::string_view("\xF0\xA0\xAE\xB7\xE4\xB8\xAD")), "\x95\x34\xB2\x35\xD6\xD0");
}

// The 30000 bytes become 20000 UTF-16 units, so a result sized by the wrong count, or a fixed
// buffer, would show. Three bytes per round also shift the characters against any block whose size
// is a power of two, so some would straddle its edges.
TEST(CodePage, LongTextConvertsWhole) {
  std::string ansi;
  std::u16string text;
  for (int i = 0; i < 10000; ++i) {
    ansi += "\xD6\xD0" "a";
    text += u"中a";
  }
  EXPECT_EQ(AnsiToUtf16(ansi), text);
  EXPECT_EQ(Utf16ToAnsi(text), ansi);
}

// Request bytes from the wire, UTF-8, to UTF-16.
struct TDecodeCase {
  const char* name;
  std::string bytes;
  std::u16string expected;
};

class DecodeRequestCases : public testing::TestWithParam<TDecodeCase> {};

// An empty expected text means either empty input or refused input. One bad or missing
// continuation byte discards what was already decoded: "abc" followed by a lone C3 gives nothing,
// not "abc".
TEST_P(DecodeRequestCases, DecodesOrGivesEmptyText) {
  EXPECT_EQ(DecodeRequest(GetParam().bytes), GetParam().expected);
}

// The last rows can be traced by bits. 9F BF has bit 0x20 clear in its lead, so it is a two-byte
// form: (0x1F << 6) + 0x3F is 0x7FF. A1 80 81 has the bit set and takes three bytes: (1 << 12) + 1
// is 0x1001. F8 88 80 keeps only the lead's low four bits: (8 << 12) + (8 << 6) is 0x8200. F4 90
// 80 80 would be 0x110000, past the last code point, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeRequestCases,
    testing::Values(
        TDecodeCase{"Empty", "", u""},
        TDecodeCase{"Ascii", "<Request>1</Request>", u"<Request>1</Request>"},
        TDecodeCase{"TwoByteForm", "a\xC3\xA9z", u"a\u00E9z"},
        TDecodeCase{"ThreeByteForm", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
        TDecodeCase{"ThreeByteFormOfExtensionA", "\xE4\xB6\xAE", u"\u4DAE"},
        TDecodeCase{"FourByteFormIsASurrogatePair", "x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
        TDecodeCase{"LowestFourByteForm", "\xF0\x90\x80\x80", u"\U00010000"},
        TDecodeCase{"FourByteFormOfExtensionB", "\xF0\xA0\xAE\xB7\xF0\xAA\x9A\xA5", u"\U00020BB7\U0002A6A5"},
        TDecodeCase{"HighestFourByteForm", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        TDecodeCase{"RareNameAmongGbkText", "\xE5\xBC\xA0\xF0\xA0\xAE\xB7 Nguy\xE1\xBB\x85n",
                    u"\u5F20\U00020BB7 Nguy\u1EC5n"},
        // A continuation byte lies in 0x80..0xBF: an ASCII byte, or 0xC0 and above, is none.
        TDecodeCase{"SecondByteAscii", "\xC3\x41xyz", u""},
        TDecodeCase{"ThirdByteAscii", "ab\xE4\xB8\x3C", u""},
        TDecodeCase{"SecondByteC0", "a\xC3\xC0", u""},
        TDecodeCase{"SecondByteFF", "\xC3\xFF", u""},
        TDecodeCase{"GbkBytesOfZhang", "\xD5\xC5\xC8\xFD", u""},
        TDecodeCase{"ThirdByteC0", "\xE4\xB8\xC0", u""},
        TDecodeCase{"ThirdByteFE", "\xE4\xB8\xFE", u""},
        TDecodeCase{"FourByteSecondC0", "\xF0\xC0\x80\x80", u""},
        TDecodeCase{"FourByteThirdAscii", "\xF0\xA0\x41\xB7", u""},
        TDecodeCase{"FourByteFourthC0", "\xF0\xA0\xAE\xC0", u""},
        TDecodeCase{"FourByteFourthF0", "\xF0\xA0\xAE\xF0\xA0\xAE\xB7", u""},
        TDecodeCase{"CutShortTwoByteForm", "abc\xC3", u""},
        TDecodeCase{"CutShortThreeByteForm", "abc\xE4\xB8", u""},
        TDecodeCase{"CutShortFourByteFormAfterOne", "a\xF0", u""},
        TDecodeCase{"CutShortFourByteFormAfterThree", "\xF0\x9F\x98", u""},
        TDecodeCase{"FourByteFormBeyondUnicode", "\xF4\x90\x80\x80", u""},
        // No overlong test: 0xC0 0xAF is "/", 0xF0 0x80 0x80 0xAF too.
        TDecodeCase{"OverlongTwoByteForm", "\xC0\xAF", u"/"},
        TDecodeCase{"OverlongFourByteForm", "\xF0\x80\x80\xAF", u"/"},
        // A continuation byte as lead starts a form by its bit 0x20.
        TDecodeCase{"StrayContinuationTwoBytes", "\x9F\xBF", u"\u07FF"},
        TDecodeCase{"StrayContinuationThreeBytes", "\xA1\x80\x81", u"\u1001"},
        // Leads above 0xF4 start no four-byte form: bit 0x20 makes them three-byte leads.
        TDecodeCase{"LeadF5HasThreeBytes", "\xF5\x80\x81z", u"\u5001z"},
        TDecodeCase{"LeadF8HasThreeBytes", "\xF8\x88\x80", u"\x8200"}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return info.param.name; });

}  // namespace
