// libVexlo.so for benchmarks only: a near-free engine that reads no files. lReadRFID fills the
// result block with one fixed card and writes a fixed 38,862-byte photo, so that what a load
// test measures is the program around the engine.
#include "Vexlo.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "FreeCard.h"

namespace {

// A 102 x 126 pixel, 24-bit BMP of one grey: rows of 306 bytes padded to 308.
constexpr int32_t PhotoWidth = 102;
constexpr int32_t PhotoHeight = 126;
constexpr uint32_t PhotoRowBytes = 308;
constexpr uint32_t PhotoHeaderBytes = 54;
constexpr uint32_t PhotoBytes = PhotoHeaderBytes + PhotoRowBytes * PhotoHeight;
static_assert(PhotoBytes == 38862);

void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, PhotoBytes> MakePhoto() {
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

const std::array<uint8_t, PhotoBytes> Photo = MakePhoto();

bool Started = false;  // the caller serialises every call

bool WritePhoto(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, Photo.data(), Photo.size()) == static_cast<ssize_t>(Photo.size());
  return ::close(fd) == 0 && written;
}

}  // namespace

extern "C" {

int32_t lLoadIdcardLibrary(void) {
  Started = true;
  return 0;
}

int32_t lFreeIdcardLibrary(void) {
  Started = false;
  return 0;
}

int32_t lReadRFID(void* result, const char* photoFile) {
  if (!Started || result == nullptr || photoFile == nullptr) return 1;
  auto* block = static_cast<char*>(result);
  for (const TFreeCardItem& item : FreeCardItems) std::strcpy(block + item.Offset, item.Text);
  return WritePhoto(photoFile) ? 0 : 1;
}

// Scanning is not benchmarked: the near-free engine has no document.
int32_t lScanAndRecogFile(const char*, const char*, int32_t, void*, int32_t*) { return 1; }
int32_t lGetBarcodeResult(char*, int32_t) { return 1; }
intptr_t lCalibrateScanner(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 0; }
int32_t lGetButtonDownType(void) { return 0; }
int32_t lGetVersionInfo(char*, int32_t) { return 1; }
int32_t lGetVidPidSN(char*, int32_t) { return 1; }
int32_t lScanImgFile(const char*) { return 1; }
int32_t lScanImgFileEx(const char*, const char*) { return 1; }
int32_t lCalibrateNeeded(void) { return 0; }

}  // extern "C"
