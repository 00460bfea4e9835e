#pragma once
// Uncompressed 24-bit BMP images: the format of the card photo and the scan images.
#include <cstdint>
#include <functional>
#include <string>

struct TRgb {
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
};

// The bytes of a width x height BMP file whose pixel (x, y), y = 0 being the top row, has the colour
// paint(x, y). Rows are padded to four bytes as the format requires.
std::string MakeBmp(int32_t width, int32_t height, const std::function<TRgb(int32_t x, int32_t y)>& paint);
