#pragma once
// Appends one character to UTF-16 text: one unit, or a surrogate pair above U+FFFF.
#include <string>

inline void AppendUtf16(std::u16string& text, char32_t character) {
  if (character >= 0x10000) {
    character -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 | (character >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 | (character & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(character));
  }
}

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
