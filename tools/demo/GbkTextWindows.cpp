/*
 * Converts code page 936 text to UTF-8, sizing each buffer with a measuring call before the
 * converting one.
 */
#include "GbkText.h"

#include <windows.h>

namespace {

constexpr UINT Cp936 = 936;

}  // namespace

// Through UTF-16; a byte sequence code page 936 does not define becomes U+FFFD there, "?" here.
std::string GbkToUtf8(std::string_view gbk) {
  if (gbk.empty()) return {};
  // Flags 0 lets undefined bytes be replaced instead of failing the call.
  const int wideLength = MultiByteToWideChar(Cp936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  if (wideLength <= 0) return std::string(gbk.size(), '?');
  std::wstring wide(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(Cp936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), wideLength);
  for (auto& unit : wide)
    if (unit == 0xFFFD) unit = L'?';
  // The explicit length leaves out a terminating NUL; D5 C5, one UTF-16 unit, measures 3 here.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}
