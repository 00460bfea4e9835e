#include "platform/BoolText.h"

#include <charconv>

#include "common/AsciiCase.h"
#include "common/TrimBlanks.h"

namespace {

// A decimal number with an optional sign, fraction and exponent; no hexadecimal, no
// infinity or NaN.
bool TryReadNumber(std::string_view text, double& value) {
  text = TrimBytes(text, [](char c) { return c == ' '; });
  // The sign cannot make a number 0 or not 0.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return false;
  const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number beyond a double's range, too large or too small, is still a number, and not 0.
  if (result.ec == std::errc::result_out_of_range)
    value = 1;
  else if (result.ec != std::errc())
    return false;
  return result.ptr == text.data() + text.size();
}

}  // namespace

bool TextToBool(std::string_view ansiText) {
  double number;
  if (TryReadNumber(ansiText, number)) return number != 0;
  return SameIgnoringAsciiCase(ansiText, "true");
}
