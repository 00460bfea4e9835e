/*
 * Converts with a new converter for each call; the handler throws at the first bad sequence, so no
 * partial text is returned.
 */
#include "Cp936.h"

#include <stdexcept>

#include "common/IconvConverter.h"

std::string Utf8ToCp936(std::string_view utf8) {
  TIconvConverter converter("CP936", "UTF-8");
  return converter.Convert(utf8, [](std::string_view, std::string&) -> std::size_t {
    throw std::runtime_error("text is not UTF-8 or has a character CP936 lacks");
  });
}
