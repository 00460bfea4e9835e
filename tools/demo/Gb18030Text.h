#pragma once
// The adapter's records carry GB18030 text; the terminal wants UTF-8. Gb18030Text.cpp converts
// with iconv, Gb18030TextWindows.cpp with Windows' own GB18030 code page, 54936 (GBK's 936
// where the system lacks it).
#include <cstring>
#include <string>
#include <string_view>

// A byte sequence GB18030 does not define becomes "?".
std::string Gb18030ToUtf8(std::string_view text);

// The text of a fixed-width record field: up to its first NUL or its width.
inline std::string_view FieldText(const char* field, size_t width) {
  return std::string_view(field, strnlen(field, width));
}
