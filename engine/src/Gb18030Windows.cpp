#include "Gb18030.h"

#include <windows.h>

#include <stdexcept>

namespace {

[[noreturn]] void Refuse() { throw std::runtime_error("text is not UTF-8"); }

std::wstring Utf8ToUtf16(std::string_view utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  if (length <= 0) Refuse();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

}  // namespace

// Windows' own GB18030 code page, 54936. Every character has a form there; the flag allows no
// other character in its place should a table lack one.
std::string Utf8ToGb18030(std::string_view utf8) {
  if (utf8.empty()) return {};
  const std::wstring wide = Utf8ToUtf16(utf8);
  constexpr UINT Gb18030 = 54936;
  const int length = WideCharToMultiByte(Gb18030, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) Refuse();
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(Gb18030, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}
