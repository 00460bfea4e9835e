/*
 * Converts by way of UTF-16, as the Windows functions translate between it and a code page. Each
 * step calls its function twice, first to measure the result and then to fill a string of that
 * length.
 */
#include "Cp936.h"

#include <windows.h>

#include <stdexcept>

namespace {

[[noreturn]] void Refuse() { throw std::runtime_error("text is not UTF-8 or has a character CP936 lacks"); }

std::wstring Utf8ToUtf16(std::string_view utf8) {
  // The flag makes malformed UTF-8 fail with length 0 instead of being replaced.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                         nullptr, 0);
  if (length <= 0) Refuse();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

}  // namespace

// Windows' own code page 936 tables; a character they lack must not turn into a default one.
std::string Utf8ToCp936(std::string_view utf8) {
  // Must come first: Windows reports a zero-length input as an error, which would be refused as
  // bad text.
  if (utf8.empty()) return {};
  const std::wstring wide = Utf8ToUtf16(utf8);
  constexpr UINT Cp936 = 936;
  BOOL usedDefault = FALSE;
  // Without the flag a missing character could become a similar one and leave usedDefault unset.
  const int length = WideCharToMultiByte(Cp936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) Refuse();
  std::string cp936(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(Cp936, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), cp936.data(), length,
                      nullptr, &usedDefault);
  return cp936;
}
