/*
 * Turns GB18030 bytes into UTF-8 in one pass over the whole text, keeping no state between calls.
 */
#include "Gb18030Text.h"

#include <windows.h>

#include "common/Gb18030CodePageWindows.h"
#include "common/WideTextWindows.h"

// Through UTF-16; a byte sequence GB18030 does not define becomes U+FFFD there, "?" here.
std::string Gb18030ToUtf8(std::string_view text) {
  if (text.empty()) return {};
  const UINT codePage = AvailableGb18030CodePage();
  std::optional<std::wstring> converted = WideText(codePage, 0, text);
  if (!converted) return std::string(text.size(), '?');
  std::wstring& wide = *converted;
  const int wideLength = static_cast<int>(wide.size());
  // Swaps unit for unit, so wideLength stays right.
  for (auto& unit : wide)
    if (unit == 0xFFFD) unit = L'?';
  // Without a buffer this only measures: one U+5F20 gives 3, no NUL counted.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr, nullptr);
  return utf8;
}
