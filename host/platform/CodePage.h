#pragma once
// Conversions between the host's internal text (byte strings in the ANSI code page,
// CP936/GBK, whatever the locale), UTF-16 and UTF-8. Only the TCP wire and the user
// interface see anything but CP936.
#include <string>
#include <string_view>

// CP936 bytes to UTF-16. A byte sequence the code page does not define becomes U+003F "?".
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 to CP936 bytes; a character the code page lacks becomes "?".
std::string Utf16ToAnsi(std::u16string_view text);

// UTF-16 to UTF-8, each UTF-16 unit on its own as one, two or three bytes.
std::string Utf16ToUtf8(std::u16string_view text);

// Strict UTF-8 (four-byte forms included) to UTF-16; malformed input gives "?" per bad byte.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Decodes request bytes from the wire, UTF-8, to UTF-16: one-, two- and three-byte forms without
// an overlong check; a four-byte form gives the character it encodes; a continuation byte
// outside 0x80..0xBF, a stray lead byte or a form cut short makes the whole text empty.
std::u16string DecodeRequest(std::string_view bytes);

std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// For source literals written as u8"...": the host's texts are converted once, where defined.
std::string Utf8ToAnsi(std::u8string_view utf8);
