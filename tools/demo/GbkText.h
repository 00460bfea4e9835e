#pragma once
// The adapter's records carry GBK (CP936) text; the terminal wants UTF-8. GbkText.cpp converts
// with iconv, GbkTextWindows.cpp with Windows' own code page 936 functions.
#include <cstring>
#include <string>
#include <string_view>

// A byte sequence CP936 does not define becomes "?".
std::string GbkToUtf8(std::string_view gbk);

// The text of a fixed-width record field: up to its first NUL or its width.
inline std::string_view FieldText(const char* field, size_t width) {
  return std::string_view(field, strnlen(field, width));
}
