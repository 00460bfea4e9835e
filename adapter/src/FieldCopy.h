#pragma once
// Copies the engine's texts into the fixed-width fields of the records the exports fill.
#include <cstddef>
#include <cstdint>
#include <string_view>

// The NUL-terminated text at offset in the engine's result block, at most width bytes of it: enough
// to tell whether it fits a field of that width. Never reads past the end of the block.
std::string_view ResultText(const uint8_t* block, int32_t offset, size_t width);

// Writes text and a NUL into the field of width bytes, cutting a longer text to at most width - 1
// bytes at the end of a whole GB18030 character (never inside a two- or four-byte form). Bytes
// after the NUL are left alone.
void CopyField(char* field, size_t width, std::string_view text);

template <size_t Width>
void CopyField(char (&field)[Width], std::string_view text) {
  CopyField(field, Width, text);
}
