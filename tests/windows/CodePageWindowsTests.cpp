// The code page conversions on Windows: GB18030 through code page 54936, or GBK (936) where the
// system lacks it, as under Wine 8.
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Gb18030CodePageWindows.h"

namespace {

struct TTextCase {
  const char* Name;
  std::u8string Utf8;
  std::string Ansi;
};

// Characters GBK has: the same bytes in both code pages.
const TTextCase GbkCases[] = {
    {"Ascii", u8"IssueCard 0123", "IssueCard 0123"},
    {"Name", u8"张三", "\xD5\xC5\xC8\xFD"},
    {"EthnicGroup", u8"汉族", "\xBA\xBA\xD7\xE5"},
    {"FullWidthPunctuation", u8"读卡成功，卡号为：", "\xB6\xC1\xBF\xA8\xB3\xC9\xB9\xA6\xA3\xAC\xBF\xA8\xBA\xC5\xCE\xAA\xA3\xBA"},
    {"Empty", u8"", ""},
};

TEST(CodePageWindows, GbkCharactersTakeTheirGbkBytesBothWays) {
  for (const TTextCase& c : GbkCases) {
    EXPECT_EQ(Utf8ToAnsi(c.Utf8), c.Ansi) << c.Name;
    EXPECT_EQ(AnsiToUtf8(c.Ansi), std::string(c.Utf8.begin(), c.Utf8.end())) << c.Name;
  }
}

TEST(CodePageWindows, CharacterBeyondGbkNeedsCodePage54936) {
  // U+3400, the first CJK extension A character: GB18030 gives it four bytes, GBK has none.
  const std::u8string utf8 = u8"\u3400";
  const std::string ansi = Utf8ToAnsi(utf8);
  if (AvailableGb18030CodePage() == Gb18030CodePage) {
    EXPECT_EQ(ansi, "\x81\x39\xEE\x39");
    EXPECT_EQ(AnsiToUtf8(ansi), std::string(utf8.begin(), utf8.end()));
  } else {
    EXPECT_EQ(AvailableGb18030CodePage(), GbkCodePage);
    EXPECT_EQ(ansi, "?");
  }
}

TEST(CodePageWindows, RequestBytesAreDecodedBeforeTheCodePage) {
  // A UTF-8 request as the wire brings it, then the code page, as the handlers take it.
  const std::u16string text = DecodeRequest("<r n=\"\xE5\xBC\xA0\"/>");
  EXPECT_EQ(Utf16ToAnsi(text), "<r n=\"\xD5\xC5\"/>");
}

}  // namespace
