#include "platform/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "common/Utf16Units.h"

namespace {

// The caller must not pass a surrogate, as nothing here checks for one. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Length of the well-formed UTF-8 form that starts at rest[0] and its character, or 0 when
// the bytes there are no well-formed form (no overlong forms, no surrogates, nothing past U+10FFFF).
std::size_t DecodeUtf8Form(std::string_view rest, char32_t& character) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char first = at(0);
  if (first < 0x80) {
    character = first;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // The leads C0 and C1 are left out because they could only begin overlong forms.
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    character = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    character = first & 0x0F;
    // Only the second byte needs a narrower range. After E0 or F0 a lower one would be overlong,
    // after ED a higher one would give a surrogate, and after F4 a higher one would pass U+10FFFF.
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    character = first & 0x07;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = at(i);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
    character = (character << 6) | (byte & 0x3F);
  }
  return length;
}

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool IsFourByteLead(unsigned char byte) { return byte >= 0xF0 && byte <= 0xF4; }

}  // namespace

std::u16string DecodeRequest(std::string_view bytes) {
  std::u16string text;
  // UTF-16 needs no more units than UTF-8 has bytes, so this is enough.
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(lead);
      ++i;
      continue;
    }
    // Lead bytes 0xF0..0xF4 start four-byte forms; every other lead of 0x80 or above has
    // three bytes when its bit 0x20 is set, two otherwise.
    const std::size_t length = IsFourByteLead(lead) ? 4 : (lead & 0x20) ? 3 : 2;
    // i is below the size here, so the subtraction cannot wrap round.
    if (bytes.size() - i < length) return {};
    char32_t code = length == 4 ? (lead & 0x07) : length == 3 ? (lead & 0x0F) : (lead & 0x1F);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(next)) return {};
      code = (code << 6) | (next & 0x3F);
    }
    if (code > 0x10FFFF) return {};  // no character has such a code
    AppendUtf16(text, code);
    i += length;
  }
  return text;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // One unit takes at most three bytes, and a pair takes four for its two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which
      // is U+1F600.
      AppendUtf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      out += '?';  // half a pair stands for no character, and has no UTF-8 form
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c = 0;
    std::size_t length = DecodeUtf8Form(utf8, c);
    if (length == 0) {
      c = U'?';
      length = 1;
    }
    AppendUtf16(out, c);
    utf8.remove_prefix(length);
  }
  return out;
}

// A character that UTF-16 can hold but the code page lacks is lost only in the opposite direction,
// in Utf16ToAnsi.
std::string AnsiToUtf8(std::string_view ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

std::string Utf8ToAnsi(std::string_view utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }

std::string Utf8ToAnsi(std::u8string_view utf8) {
  return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}
