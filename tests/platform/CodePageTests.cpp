#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TAnsiCase {
  const char* Name;
  std::string Ansi;
  std::u16string Text;
};

// CP936 bytes and the UTF-16 text they stand for.
const TAnsiCase AnsiCases[] = {
    {"Empty", "", u""},
    {"Ascii", "PoliceResponse 200", u"PoliceResponse 200"},
    {"Chinese", "\xD6\xD0\xCE\xC4", u"中文"},
    {"ChineseWithAscii", "\xCA\xD5\xB5\xBD\xCF\xFB\xCF\xA2\x3A\x20", u"收到消息: "},
    {"EuroSignOfCodePage936", "\x80", u"€"},
    {"MiddleDot", "\xA1\xA4", u"·"},
    {"SmallRomanNumeral", "\xA2\xA1", u"ⅰ"},
};

class AnsiConversion : public testing::TestWithParam<TAnsiCase> {};

TEST_P(AnsiConversion, AnsiToUtf16) { EXPECT_EQ(AnsiToUtf16(GetParam().Ansi), GetParam().Text); }

TEST_P(AnsiConversion, Utf16ToAnsi) { EXPECT_EQ(Utf16ToAnsi(GetParam().Text), GetParam().Ansi); }

INSTANTIATE_TEST_SUITE_P(Both, AnsiConversion, testing::ValuesIn(AnsiCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUndefinedAnsiCase {
  const char* Name;
  std::string Ansi;
  std::u16string Text;
};

const TUndefinedAnsiCase UndefinedAnsiCases[] = {
    {"SingleByteFF", "A\xFF" "B", u"A?B"},
    {"UndefinedDoubleByteIsOneCharacter", "A\xAA\xA1" "B", u"A?B"},
    {"UndefinedDoubleByteAtLeadA1", "\xA1\x40", u"?"},
    {"LeadByteBeforeDigit", "\x81" "0", u"?0"},
    {"LeadByteCutShort", "A\xD6", u"A?"},
    {"GoodAfterBad", "\xFF\xD6\xD0", u"?中"},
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

const TMissingCharacterCase MissingCharacterCases[] = {
    {"NoBreakSpace", u"a\u00A0b", "a?b"},
    {"Bullet", u"\u2022", "?"},
    {"EmojiIsOneCharacter", u"x\U0001F600y", "x?y"},
    {"LoneHighSurrogate", u"a\xD800" u"b", "a?b"},
    {"LoneLowSurrogate", u"\xDC00", "?"},
    {"HighSurrogateAtEnd", u"\x4E2D\xD800", "\xD6\xD0?"},
};

class MissingCharacter : public testing::TestWithParam<TMissingCharacterCase> {};

TEST_P(MissingCharacter, BecomesQuestionMark) { EXPECT_EQ(Utf16ToAnsi(GetParam().Text), GetParam().Ansi); }

INSTANTIATE_TEST_SUITE_P(Utf16ToAnsi, MissingCharacter, testing::ValuesIn(MissingCharacterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TUtf8Case {
  const char* Name;
  std::u16string Text;
  std::string Utf8;
};

// Each UTF-16 unit on its own: a surrogate pair gives two three-byte forms.
const TUtf8Case Utf16ToUtf8Cases[] = {
    {"Empty", u"", ""},
    {"Ascii", u"<PoliceResponse>", "<PoliceResponse>"},
    {"ZeroUnit", std::u16string(1, u'\0'), std::string(1, '\0')},
    {"TwoBytes", u"é", "\xC3\xA9"},
    {"ThreeBytes", u"中", "\xE4\xB8\xAD"},
    {"LastUnit", u"\xFFFF", "\xEF\xBF\xBF"},
    {"SurrogatePairUnitByUnit", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
};

class Utf16ToUtf8Conversion : public testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf16ToUtf8Conversion, EncodesEachUnit) { EXPECT_EQ(Utf16ToUtf8(GetParam().Text), GetParam().Utf8); }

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
  const std::string utf8 = AnsiToUtf8(ansi);
  EXPECT_EQ(utf8, "\xE5\xBC\xA0\xE4\xB8\x89 \xE7\x94\xB7");
  EXPECT_EQ(Utf8ToAnsi(std::string_view(utf8)), ansi);
}

TEST(CodePage, Utf8ToAnsiReplacesWhatTheCodePageLacks) {
  EXPECT_EQ(Utf8ToAnsi(std::string_view("\xF0\x9F\x98\x80\xE4\xB8\xAD")), "?\xD6\xD0");
}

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

TEST_P(DecodeRequestCases, DecodesOrGivesEmptyText) {
  EXPECT_EQ(DecodeRequest(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeRequestCases,
    testing::Values(
        TDecodeCase{"Empty", "", u""},
        TDecodeCase{"Ascii", "<Request>1</Request>", u"<Request>1</Request>"},
        TDecodeCase{"TwoByteForm", "a\xC3\xA9z", u"a\u00E9z"},
        TDecodeCase{"ThreeByteForm", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
        TDecodeCase{"ThirdByteNotAContinuation", "ab\xE4\xB8\x3C", u""},
        TDecodeCase{"SecondByteNotAContinuation", "\xC3\x41xyz", u""},
        TDecodeCase{"CutShortThreeByteForm", "abc\xE4\xB8", u""},
        TDecodeCase{"CutShortTwoByteForm", "abc\xC3", u""},
        TDecodeCase{"FourByteFormIsASurrogatePair", "x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
        TDecodeCase{"CutShortFourByteForm", "\xF0\x9F\x98", u""},
        TDecodeCase{"FourByteFormBeyondUnicode", "\xF4\x90\x80\x80", u""},
        // No overlong test: 0xC0 0xAF is "/".
        TDecodeCase{"OverlongTwoByteForm", "\xC0\xAF", u"/"},
        // A continuation byte as lead starts a form by its bit 0x20.
        TDecodeCase{"StrayContinuationTwoBytes", "\x9F\xBF", u"\u07FF"},
        TDecodeCase{"StrayContinuationThreeBytes", "\xA1\x80\x81", u"\u1001"},
        TDecodeCase{"LeadAboveFourByteRangeHasThreeBytes", "\xF8\x88\x80", u"\x8200"}),
    [](const testing::TestParamInfo<TDecodeCase>& info) { return info.param.name; });

}  // namespace
