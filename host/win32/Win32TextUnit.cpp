/*
 * Converts text between UTF-8 and UTF-16 by calling the Windows conversion twice, once to measure
 * and once to fill.
 */
#include "win32/Win32TextUnit.h"

#include <windows.h>

std::wstring Wide(std::string_view utf8) {
  // A zero length makes the Windows call fail, so empty text returns here.
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring WithCrLf(std::wstring_view text) {
  std::wstring result;
  for (std::size_t index = 0; index < text.size(); ++index) {
    // A line feed that already follows a carriage return is left alone: "a\nb\r\n" becomes
    // "a\r\nb\r\n".
    if (text[index] == L'\n' && (index == 0 || text[index - 1] != L'\r')) result += L'\r';
    result += text[index];
  }
  return result;
}
