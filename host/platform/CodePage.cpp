#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* AnsiCodePage = "CP936";
constexpr const char* Utf16InMemory = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One conversion descriptor per thread and direction: iconv_t keeps state, so it is never shared.
class TIconv {
 public:
  TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("Code page conversion from ") + from + " to " + to + " is not available");
  }
  ~TIconv() { iconv_close(cd_); }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

iconv_t AnsiToUtf16Converter() {
  thread_local TIconv converter(Utf16InMemory, AnsiCodePage);
  return converter.Get();
}

iconv_t Utf16ToAnsiConverter() {
  thread_local TIconv converter(AnsiCodePage, Utf16InMemory);
  return converter.Get();
}

// Runs the converter over the whole input. Where it meets a sequence it cannot convert,
// skipBad(rest) says how many input bytes that sequence holds; they are dropped and
// replacement is written in their place. Input cut short at the end is replaced the same way.
template <typename TSkipBad>
std::string Convert(iconv_t cd, std::string_view input, std::string_view replacement, TSkipBad skipBad) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string output(input.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  std::size_t used = 0;
  while (inLeft > 0) {
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    const std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    used = output.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      output.resize(output.size() * 2);
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL) throw std::runtime_error(std::string("Code page conversion failed: ") + std::strerror(errno));
    const std::size_t skip = errno == EINVAL ? inLeft : std::min(inLeft, skipBad(std::string_view(in, inLeft)));
    in += skip;
    inLeft -= skip;
    if (output.size() - used < replacement.size()) output.resize(output.size() * 2 + replacement.size());
    std::memcpy(output.data() + used, replacement.data(), replacement.size());
    used += replacement.size();
  }
  output.resize(used);
  return output;
}

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// An undefined double-byte character (lead byte and a trail byte in range) is one character;
// any other undefined byte stands alone.
std::size_t UndefinedAnsiLength(std::string_view rest) {
  if (rest.size() >= 2 && IsLeadByte(rest[0]) && IsTrailByte(rest[1])) return 2;
  return 1;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A character the code page lacks: one UTF-16 unit, or two for a surrogate pair.
std::size_t MissingCharacterLength(std::string_view rest) {
  char16_t units[2] = {};
  std::memcpy(units, rest.data(), std::min(rest.size(), sizeof units));
  if (rest.size() >= 4 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1])) return 4;
  return 2;
}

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
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    character = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    character = first & 0x0F;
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

}  // namespace

std::u16string AnsiToUtf16(std::string_view ansi) {
  static const std::u16string questionMark = u"?";
  const std::string bytes =
      Convert(AnsiToUtf16Converter(), ansi,
              std::string_view(reinterpret_cast<const char*>(questionMark.data()), sizeof(char16_t)), UndefinedAnsiLength);
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  return text;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  return Convert(Utf16ToAnsiConverter(),
                 std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)), "?",
                 MissingCharacterLength);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char16_t unit : text) AppendUtf8(out, unit);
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
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (c >> 10));
      out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    utf8.remove_prefix(length);
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

std::string Utf8ToAnsi(std::string_view utf8) { return Utf16ToAnsi(Utf8ToUtf16(utf8)); }

std::string Utf8ToAnsi(std::u8string_view utf8) {
  return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}
