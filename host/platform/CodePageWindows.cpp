// The conversions between GB18030 and UTF-16 on Windows: the system's own code page 54936, or 936
// (GBK) where the system lacks it (Wine 8), as the adapter does. With 936 a character GBK lacks
// becomes "?" on the way to the code page.
#include "platform/CodePage.h"

#include <string>

#include "common/Gb18030CodePageWindows.h"
#include "common/WideTextWindows.h"

namespace {

UINT AnsiCodePage() {
  static const UINT codePage = AvailableGb18030CodePage();
  return codePage;
}

}  // namespace

// Bytes the code page does not define become the system's stand-in character.
std::u16string AnsiToUtf16(std::string_view ansi) {
  const std::optional<std::wstring> wide = WideText(AnsiCodePage(), 0, ansi);
  if (!wide) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(wide->data()), wide->size());
}

std::string Utf16ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = WideCharToMultiByte(AnsiCodePage(), 0, wide, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(AnsiCodePage(), 0, wide, static_cast<int>(text.size()), ansi.data(), size, nullptr, nullptr);
  return ansi;
}
