/*
 * Builds a BMP file in memory: a 14-byte file header, a 40-byte info header, then the pixels that
 * paint supplies. The sizes are worked out first because the headers state them ahead of the
 * pixels.
 */
#include "BmpImage.h"

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
constexpr int32_t PixelsPerMetre = 3780;  // 96 dots per inch

// Low byte first: 54 in four bytes becomes 36 00 00 00 in hexadecimal.
void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string MakeBmp(int32_t width, int32_t height, const std::function<TRgb(int32_t x, int32_t y)>& paint) {
  // Rounds up to a multiple of four: a width of 5 needs 15 bytes and gets 16.
  const uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  // Held in 32 bits like the header fields, so the dimensions must not be negative and the whole
  // file must stay below 4 GiB.
  const uint32_t pixelBytes = rowSize * static_cast<uint32_t>(height);
  std::string out;
  out.reserve(FileHeaderSize + InfoHeaderSize + pixelBytes);

  out += "BM";
  PutLittleEndian(out, FileHeaderSize + InfoHeaderSize + pixelBytes, 4);
  PutLittleEndian(out, 0, 4);  // reserved
  // Where the pixels start: byte 54.
  PutLittleEndian(out, FileHeaderSize + InfoHeaderSize, 4);

  PutLittleEndian(out, InfoHeaderSize, 4);
  PutLittleEndian(out, static_cast<uint32_t>(width), 4);
  PutLittleEndian(out, static_cast<uint32_t>(height), 4);  // positive: rows stored bottom-up
  PutLittleEndian(out, 1, 2);                              // planes
  PutLittleEndian(out, 24, 2);                             // bits per pixel
  PutLittleEndian(out, 0, 4);                              // no compression
  PutLittleEndian(out, pixelBytes, 4);
  PutLittleEndian(out, PixelsPerMetre, 4);
  PutLittleEndian(out, PixelsPerMetre, 4);
  PutLittleEndian(out, 0, 4);  // colours used
  PutLittleEndian(out, 0, 4);  // important colours

  // The bottom row goes first, to match the positive height above.
  for (int32_t y = height - 1; y >= 0; --y) {
    const size_t rowStart = out.size();
    for (int32_t x = 0; x < width; ++x) {
      const TRgb colour = paint(x, y);
      // The format stores blue first, not red.
      out.push_back(static_cast<char>(colour.Blue));
      out.push_back(static_cast<char>(colour.Green));
      out.push_back(static_cast<char>(colour.Red));
    }
    // Fills the row up to rowSize; at a width of 5 this adds one zero byte.
    out.resize(rowStart + rowSize, '\0');
  }
  return out;
}
