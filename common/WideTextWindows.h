#pragma once
// Text in a code page as Windows' UTF-16, by the system's two calls: the length, then the text.
#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// None when the system cannot convert the text (with MB_ERR_INVALID_CHARS in flags: bytes the
// code page does not define); empty text gives empty text.
inline std::optional<std::wstring> WideText(UINT codePage, DWORD flags, std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), length) != length) return std::nullopt;
  return wide;
}
