/*
 * Trims text at both ends by byte value.
 */
#include "frame/TextUnit.h"

#include "common/TrimBlanks.h"

std::string TrimText(std::string_view text) {
  // Without the cast, bytes from 0x80 up could be negative as char and would be trimmed too.
  return std::string(TrimBytes(text, [](char c) { return static_cast<unsigned char>(c) <= 0x20; }));
}
