#pragma once
// The near-free engine's photo: a fixed 38,862-byte BMP, written whole to a file as a card read
// writes its photo. The reference server's work mode writes the same file per request.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace free_photo {

// A 102 x 126 pixel, 24-bit BMP of one grey: rows of 306 bytes padded to 308.
constexpr int32_t PhotoWidth = 102;
constexpr int32_t PhotoHeight = 126;
constexpr uint32_t PhotoRowBytes = 308;
constexpr uint32_t PhotoHeaderBytes = 54;
constexpr uint32_t PhotoBytes = PhotoHeaderBytes + PhotoRowBytes * PhotoHeight;
static_assert(PhotoBytes == 38862);

inline void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline std::array<uint8_t, PhotoBytes> MakePhoto() {
  std::array<uint8_t, PhotoBytes> bmp{};
  uint8_t* h = bmp.data();
  h[0] = 'B';
  h[1] = 'M';
  PutLittleEndian(h + 2, PhotoBytes, 4);
  PutLittleEndian(h + 10, PhotoHeaderBytes, 4);
  PutLittleEndian(h + 14, 40, 4);  // BITMAPINFOHEADER
  PutLittleEndian(h + 18, PhotoWidth, 4);
  PutLittleEndian(h + 22, PhotoHeight, 4);
  PutLittleEndian(h + 26, 1, 2);   // planes
  PutLittleEndian(h + 28, 24, 2);  // bits per pixel
  PutLittleEndian(h + 34, PhotoRowBytes * PhotoHeight, 4);
  for (uint32_t row = 0; row < PhotoHeight; ++row)
    std::memset(h + PhotoHeaderBytes + row * PhotoRowBytes, 0xC0, PhotoWidth * 3);
  return bmp;
}

inline const std::array<uint8_t, PhotoBytes> Photo = MakePhoto();

// Writes the photo to path, replacing what was there; false when it could not be written whole.
inline bool WritePhoto(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, Photo.data(), Photo.size()) == static_cast<ssize_t>(Photo.size());
  return ::close(fd) == 0 && written;
}

}  // namespace free_photo
