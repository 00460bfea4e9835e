#pragma once
// Trimming texts at both ends. Hand-written files put blanks and tabs around names and values at
// will: they carry no meaning.
#include <string_view>

// The text without the bytes that isTrimmed accepts at its start and end; inner bytes stay.
template <typename TPredicate>
std::string_view TrimBytes(std::string_view text, TPredicate isTrimmed) {
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

// The text without the blanks and tabs at its start and end.
inline std::string_view TrimBlanks(std::string_view text) {
  return TrimBytes(text, [](char c) { return c == ' ' || c == '\t'; });
}
