#include "Gb18030Text.h"

#include "common/IconvConverter.h"

std::string Gb18030ToUtf8(std::string_view text) {
  TIconvConverter converter("UTF-8", "GB18030");
  return converter.Convert(text, [](std::string_view, std::string& out) {
    out += '?';  // skip the byte that starts no GB18030 character
    return std::size_t{1};
  });
}
