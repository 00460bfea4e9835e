// The code page conversions: GB18030 bytes, UTF-16 and UTF-8 in every direction. GB18030 holds
// every character, so whatever comes in goes round whole; only half a surrogate pair, or one of
// the few private-use code points the tables leave out, becomes "?".
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "ScratchFile.h"
#include "common/Utf16Units.h"
#include "platform/CodePage.h"

namespace {

// The text with each half of a surrogate pair that has no partner replaced by "?".
std::u16string WithoutLoneSurrogates(std::u16string_view text) {
  std::u16string whole;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      whole += text.substr(i, 2);
      ++i;
    } else {
      whole += IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]) ? u'?' : text[i];
    }
  }
  return whole;
}

// Whether text went round GB18030 whole: every character as it was, except that a private-use
// code point the code page's tables leave out may come back as "?".
bool KeptWhole(std::u16string_view back, std::u16string_view whole) {
  if (back.size() != whole.size()) return false;
  for (std::size_t i = 0; i < whole.size(); ++i)
    if (back[i] != whole[i] && !(back[i] == u'?' && whole[i] >= 0xE000 && whole[i] <= 0xF8FF)) return false;
  return true;
}

void CheckUtf16(std::u16string_view text) {
  const std::u16string whole = WithoutLoneSurrogates(text);
  // GB18030 keeps every character.
  FUZZ_CHECK(KeptWhole(AnsiToUtf16(Utf16ToAnsi(text)), whole));
  // The reply encoder writes well-formed UTF-8: the strict decoder and the request decoder read
  // it back unchanged, surrogate pairs as four-byte forms.
  const std::string utf8 = Utf16ToUtf8(text);
  FUZZ_CHECK(Utf8ToUtf16(utf8) == whole);
  FUZZ_CHECK(whole.empty() || DecodeRequest(utf8) == whole);
  FUZZ_CHECK(Utf8ToAnsi(std::string_view(utf8)) == Utf16ToAnsi(whole));
}

void CheckAnsi(std::string_view bytes) {
  const std::u16string text = AnsiToUtf16(bytes);
  // Whatever the bytes, they read as whole characters, and those go round unchanged.
  FUZZ_CHECK(WithoutLoneSurrogates(text) == text);
  FUZZ_CHECK(AnsiToUtf16(Utf16ToAnsi(text)) == text);
  FUZZ_CHECK(Utf8ToAnsi(std::string_view(AnsiToUtf8(bytes))) == Utf16ToAnsi(text));
  // Bytes that are well-formed GB18030 are given back as they came.
  if (text.find(u'?') == std::u16string::npos && text.find(u'\u20AC') == std::u16string::npos)
    FUZZ_CHECK(Utf16ToAnsi(text) == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    CheckUtf16(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t)));
  } else {
    CheckAnsi(input.ConsumeRemainingBytesAsString());
  }
  return 0;
}
