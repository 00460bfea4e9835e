#pragma once
// Hand-written files put blanks and tabs around names and values at will: they carry no meaning.
#include <string_view>

// The text without the blanks and tabs at its start and end.
inline std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
