#include "GbkText.h"

#include <cstring>

#include "common/IconvConverter.h"

std::string GbkToUtf8(std::string_view gbk) {
  TIconvConverter converter("UTF-8", "CP936");
  return converter.Convert(gbk, [](std::string_view, std::string& out) {
    out += '?';  // skip the byte that is no CP936
    return std::size_t{1};
  });
}

std::string_view FieldText(const char* field, size_t width) { return std::string_view(field, strnlen(field, width)); }
