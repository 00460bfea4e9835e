// libVexlo.so for benchmarks only: a near-free engine that reads no files. lReadRFID fills the
// result block with one fixed card and writes a fixed 38,862-byte photo, so that what a load
// test measures is the program around the engine.
#include "Vexlo.h"

#include <cstring>

#include "FreeCard.h"
#include "FreePhoto.h"

namespace {

bool Started = false;  // the caller serialises every call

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
  return free_photo::WritePhoto(photoFile) ? 0 : 1;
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
