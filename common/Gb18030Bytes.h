#pragma once
// The byte classes of GB18030, the host's code page. A lead byte starts a two-byte character
// (the GBK range, whose second byte lies in the trail range) or, when a digit follows it, a
// four-byte form: lead, digit, lead, digit. A byte in the lead range may also be a trail byte, so
// text must be walked from its start to know where a character begins.
#include <cstddef>
#include <string_view>

constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
constexpr bool IsGb18030Digit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }

// Bytes of the character that starts text: 4 for a lead byte followed by a digit, 2 for any
// other lead byte, 1 otherwise. Text that ends early gives the length the form would have.
constexpr std::size_t Gb18030CharacterLength(std::string_view text) {
  if (text.empty() || !IsGbkLeadByte(text[0])) return 1;
  return text.size() >= 2 && IsGb18030Digit(text[1]) ? 4 : 2;
}
