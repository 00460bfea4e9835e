#pragma once
// ASCII letters without regard to case, as names in files and requests are compared; every other
// byte, a GBK or UTF-8 byte included, stands as it is, whatever the process's locale.
#include <algorithm>
#include <string>
#include <string_view>

inline char FoldAsciiCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the texts are equal once their ASCII letters are folded.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAsciiCase(x) == FoldAsciiCase(y);
         });
}

// The text with its ASCII letters in lower case.
inline std::string AsciiLowerCase(std::string text) {
  for (char& c : text) c = FoldAsciiCase(c);
  return text;
}
