#include "GbkText.h"

#include "common/IconvConverter.h"

std::string GbkToUtf8(std::string_view gbk) {
  TIconvConverter converter("UTF-8", "CP936");
  return converter.Convert(gbk, [](std::string_view, std::string& out) {
    out += '?';  // skip the byte that is no CP936
    return std::size_t{1};
  });
}
