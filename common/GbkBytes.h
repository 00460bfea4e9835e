#pragma once
// The byte classes of GBK (code page 936): a lead byte starts a two-byte character, whose
// second byte lies in the trail range. A byte in the lead range may also be a trail byte, so
// text must be walked from its start to know where a character begins.
constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
constexpr bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
