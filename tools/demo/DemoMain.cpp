// zrd_demo: reads the identity card on the reader, or scans the document on the scanner, through
// the adapter library and prints what it got.
//
//   zrd_demo              read the card (the same as "zrd_demo card")
//   zrd_demo scan <kind>  scan the document as kind 0, 1, 2, 5 or 6
//
// It links the adapter at load time, as the host does. When the adapter cannot find or bind the
// engine beside it, the program does not reach main: on Linux it carries the host marker and ends
// with the adapter's message naming the missing file or function; on Windows the system refuses to
// start it, naming the library that failed to initialise.
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "Gb18030Text.h"
#include "common/WholeNumber.h"
#include "ZRD_700K.h"

namespace {

constexpr int32_t PhotoBufferSize = 1 << 20;
constexpr int32_t ScanPathBufferSize = 260;  // a scan path is at most 251 bytes and its NUL

void PrintField(const char* label, const char* field, size_t width) {
  std::printf("%-10s %s\n", label, Gb18030ToUtf8(FieldText(field, width)).c_str());
}

uint32_t LittleEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

void PrintPhoto() {
  std::vector<uint8_t> photo(PhotoBufferSize);
  if (ZRD_GetIDCardImage(photo.data(), PhotoBufferSize) != ZRD_SUCCESS) {
    std::printf("%-10s none (ZRD_GetIDCardImage failed)\n", "Photo");
    return;
  }
  // The photo is a BMP file: its size at byte 2, its width and height at bytes 18 and 22.
  std::printf("%-10s image.bmp, %u bytes, %u x %u pixels\n", "Photo", LittleEndian(&photo[2], 4),
              LittleEndian(&photo[18], 4), LittleEndian(&photo[22], 4));
}

bool StartReader() {
  if (ZRD_InitScanner() == ZRD_SUCCESS) return true;
  std::fprintf(stderr, "zrd_demo: the reader did not start (ZRD_InitScanner failed)\n");
  return false;
}

int ReadCard() {
  if (!StartReader()) return 1;
  IdCardInfo info{};
  if (ZRD700K_ReadCard(&info) != ZRD_SUCCESS) {
    std::fprintf(stderr, "zrd_demo: no card could be read (ZRD700K_ReadCard failed)\n");
    ZRD_UninScanner();
    return 1;
  }
  PrintField("Name", info.Name, sizeof info.Name);
  PrintField("Sex", info.Sex, sizeof info.Sex);
  PrintField("Nation", info.Nation, sizeof info.Nation);
  PrintField("BirthDate", info.BirthDate, sizeof info.BirthDate);
  PrintField("Address", info.Address, sizeof info.Address);
  PrintField("IdNumber", info.IdNumber, sizeof info.IdNumber);
  PrintField("Authority", info.Authority, sizeof info.Authority);
  PrintField("ValidFrom", info.ValidFrom, sizeof info.ValidFrom);
  PrintField("ValidTo", info.ValidTo, sizeof info.ValidTo);
  PrintPhoto();
  ZRD_UninScanner();
  return 0;
}

int ScanDocument(int32_t kind) {
  if (!StartReader()) return 1;
  ScanInfo info{};
  if (ZRD_Scan(kind, 0, 0, &info) != ZRD_SUCCESS) {
    std::fprintf(stderr, "zrd_demo: no document of kind %d could be scanned (ZRD_Scan failed)\n", static_cast<int>(kind));
    ZRD_UninScanner();
    return 1;
  }
  PrintField("Name", info.Name, sizeof info.Name);
  PrintField("Sex", info.Sex, sizeof info.Sex);
  PrintField("Nation", info.Nation, sizeof info.Nation);
  PrintField("BirthDate", info.BirthDate, sizeof info.BirthDate);
  PrintField("Address", info.Address, sizeof info.Address);
  PrintField("ValidFrom", info.ValidFrom, sizeof info.ValidFrom);
  PrintField("ValidTo", info.ValidTo, sizeof info.ValidTo);
  PrintField("DocNumber", info.DocNumber, sizeof info.DocNumber);
  PrintField("Text1", info.ExtraText1, sizeof info.ExtraText1);
  PrintField("Text2", info.ExtraText2, sizeof info.ExtraText2);
  PrintField("Text3", info.ExtraText3, sizeof info.ExtraText3);
  char imageAPath[ScanPathBufferSize];
  char imagePath[ScanPathBufferSize];
  if (ZRD_GetScandImagePath(imageAPath, imagePath, ScanPathBufferSize) == ZRD_SUCCESS) {
    std::printf("%-10s %s\n", "ImageA", imageAPath);
    std::printf("%-10s %s\n", "Image", imagePath);
  } else {
    std::printf("%-10s none (ZRD_GetScandImagePath failed)\n", "Images");
  }
  ZRD_UninScanner();
  return 0;
}

int Usage() {
  std::fprintf(stderr, "usage: zrd_demo [card]\n       zrd_demo scan <kind: 0, 1, 2, 5 or 6>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);  // the fields are printed as UTF-8
#endif
  const std::string_view mode = argc > 1 ? argv[1] : "card";
  if (mode == "card" && argc <= 2) return ReadCard();
  if (mode == "scan" && argc == 3) {
    const std::string_view text = argv[2];
    if (const std::optional<int32_t> kind = ParseWholeNumber<int32_t>(text)) return ScanDocument(*kind);
  }
  return Usage();
}
