/*
 * Runs the text through an iconv converter whose callback throws, so it never supplies replacement
 * bytes.
 */
#include "Gb18030.h"

#include <stdexcept>

#include "common/IconvConverter.h"

std::string Utf8ToGb18030(std::string_view utf8) {
  TIconvConverter converter("GB18030", "UTF-8");
  return converter.Convert(utf8, [](std::string_view, std::string&) -> std::size_t {
    throw std::runtime_error("text is not UTF-8");
  });
}
