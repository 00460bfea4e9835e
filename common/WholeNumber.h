#pragma once
// Reading an integer written in decimal that fills a whole text, as request values, settings of
// the virtual devices, command-line arguments and the digits of a date are written.
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

// The text as one integer of type TInteger: an optional '-' and decimal digits and nothing else
// (no blanks, no '+'). None for an empty text, any other character or a value beyond the type.
template <typename TInteger>
std::optional<TInteger> ParseWholeNumber(std::string_view text) {
  TInteger value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}
