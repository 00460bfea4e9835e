#include "Gb18030.h"

#include <windows.h>

#include <stdexcept>

#include "common/Gb18030CodePageWindows.h"
#include "common/WideTextWindows.h"

namespace {

[[noreturn]] void Refuse() { throw std::runtime_error("text is not UTF-8 or has a character the code page lacks"); }

std::wstring Utf8ToUtf16(std::string_view utf8) {
  std::optional<std::wstring> wide = WideText(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
  if (!wide) Refuse();
  return std::move(*wide);
}

}  // namespace

// A character the code page lacks must not turn into a default one: GB18030 refuses it itself
// (and takes no default character), GBK reports that it used one.
std::string Utf8ToGb18030(std::string_view utf8) {
  // MultiByteToWideChar fails on a zero length, so empty text would otherwise be refused as bad
  // UTF-8.
  if (utf8.empty()) return {};
  const std::wstring wide = Utf8ToUtf16(utf8);
  const UINT codePage = AvailableGb18030CodePage();
  const bool gbk = codePage == GbkCodePage;
  // Without WC_NO_BEST_FIT_CHARS, GBK could put in a similar-looking character and leave
  // usedDefault unset.
  const DWORD flags = gbk ? WC_NO_BEST_FIT_CHARS : WC_ERR_INVALID_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const reportDefault = gbk ? &usedDefault : nullptr;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, reportDefault);
  if (length <= 0 || usedDefault) Refuse();
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr,
                      reportDefault);
  return bytes;
}
