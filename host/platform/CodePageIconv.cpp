// The conversions between GB18030 and UTF-16 on Linux: iconv from the C library.
#include "platform/CodePage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "common/Gb18030Bytes.h"
#include "common/IconvConverter.h"
#include "common/Utf16Units.h"

namespace {

// GB18030 keeps every GBK character at its GBK bytes and holds the rest of Unicode as well.
constexpr const char* AnsiCodePage = "GB18030";
constexpr const char* Utf16InMemory = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One conversion descriptor per thread and direction: a descriptor keeps state, so it is never shared.
TIconvConverter& AnsiToUtf16Converter() {
  thread_local TIconvConverter converter(Utf16InMemory, AnsiCodePage);
  return converter;
}

TIconvConverter& Utf16ToAnsiConverter() {
  thread_local TIconvConverter converter(AnsiCodePage, Utf16InMemory);
  return converter;
}

// The single byte 0x80 that code page 936 read as the euro sign: text written with it before
// reads as it did.
constexpr unsigned char Cp936Euro = 0x80;

// An undefined four-byte form or double-byte character (lead byte and a trail byte in range) is
// one character; any other undefined byte stands alone.
std::size_t UndefinedAnsiLength(std::string_view rest) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  if (rest.size() >= 4 && Gb18030CharacterLength(rest) == 4 && IsGbkLeadByte(at(2)) && IsGb18030Digit(at(3)))
    return 4;
  if (rest.size() >= 2 && IsGbkLeadByte(at(0)) && IsGbkTrailByte(at(1))) return 2;
  return 1;
}

// A character the code page lacks: one UTF-16 unit, or two for a surrogate pair.
std::size_t MissingCharacterLength(std::string_view rest) {
  char16_t units[2] = {};
  std::memcpy(units, rest.data(), std::min(rest.size(), sizeof units));
  if (rest.size() >= 4 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1])) return 4;
  return 2;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view ansi) {
  const std::string bytes = AnsiToUtf16Converter().Convert(ansi, [](std::string_view rest, std::string& output) {
    const char16_t standIn = static_cast<unsigned char>(rest[0]) == Cp936Euro ? u'\u20AC' : u'?';
    output.append(reinterpret_cast<const char*>(&standIn), sizeof standIn);
    return standIn == u'?' ? UndefinedAnsiLength(rest) : 1;
  });
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  return Utf16ToAnsiConverter().Convert(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)),
      [](std::string_view rest, std::string& output) {
        output += '?';
        return MissingCharacterLength(rest);
      });
}

