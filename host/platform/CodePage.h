#pragma once
// Conversions between the host's internal text (byte strings in the ANSI code page, GB18030,
// whatever the locale), UTF-16 and UTF-8. Only the TCP wire, the user interface and the record
// store's UTF-8 columns see anything but GB18030. GB18030 keeps every GBK character at its GBK
// bytes, so text written in GBK reads the same, and it holds every other character too.
#include <string>
#include <string_view>

// GB18030 bytes to UTF-16. A byte sequence the code page does not define becomes U+003F "?",
// except the single byte 0x80, the euro sign of code page 936.
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 to GB18030 bytes. What the code page lacks becomes "?": half a surrogate pair, and the few
// private-use code points its tables leave out (no character of any script).
std::string Utf16ToAnsi(std::u16string_view text);

// UTF-16 to well-formed UTF-8: a surrogate pair as one four-byte form, half a pair as "?".
std::string Utf16ToUtf8(std::u16string_view text);

// Strict UTF-8 (four-byte forms included) to UTF-16; malformed input gives "?" per bad byte.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Decodes request bytes from the wire, UTF-8, to UTF-16 without an overlong check: a lead byte
// 0xF0..0xF4 starts a four-byte form (a surrogate pair), any other byte of 0x80 or above a
// three-byte form when its bit 0x20 is set and a two-byte form otherwise. A continuation byte
// outside 0x80..0xBF, a form cut short or a code beyond U+10FFFF makes the whole text empty.
std::u16string DecodeRequest(std::string_view bytes);

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// For source literals written as u8"...": the host's texts are converted once, where defined.
std::string Utf8ToAnsi(std::u8string_view utf8);
