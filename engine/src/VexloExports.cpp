// The virtual reader: the twelve engine functions, driven by plain files in the engine's folder.
//
//   reader-unplugged  present (any content): lLoadIdcardLibrary refuses to start.
//   card.txt          the identity card on the reader (common/KeyValueFile.h, keys in ResultBlock.h);
//                     absent: no card on the reader.
//   document.txt      the document on the scanner (same format, keys in ResultBlock.h);
//                     absent: no document on the scanner.
//   calibration.log   lCalibrateScanner appends one line per call: its six arguments in decimal.
//
// The files are read on every call, so a card can be put on the reader while a program runs.
#include "Vexlo.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include "EngineFolder.h"
#include "common/KeyValueFile.h"
#include "common/OwnerOnlyFile.h"
#include "Pictures.h"
#include "ResultBlock.h"

namespace {

// Results of the virtual reader's functions.
constexpr int32_t Done = 0;
constexpr int32_t NothingOnReader = 1;   // no card file / no document file, or the reader is unplugged
constexpr int32_t BadBehaviourFile = 2;  // a card or document file the reader cannot use (bad line, key or value)
constexpr int32_t CannotWriteFile = 3;   // the photo or a scan image could not be written
constexpr int32_t NotStarted = 4;        // lLoadIdcardLibrary has not succeeded since the engine was loaded or freed
constexpr int32_t BadArgument = 5;       // a null pointer, or a document code the reader does not know

constexpr std::string_view VersionText = "Vexlo virtual reader 1.0";
constexpr std::string_view DeviceText = "0000:0000:VIRTUAL0001";

std::atomic<bool> Started{false};

// The photo and the scan images show a guest: made for their owner only.
bool WriteWholeFile(const char* path, const std::string& bytes) { return WriteOwnerOnlyFile(path, bytes, false); }

// Copies text with its NUL into buffer when it fits.
int32_t CopyText(std::string_view text, char* buffer, int32_t size) {
  if (buffer == nullptr || size < 0 || static_cast<size_t>(size) < text.size() + 1) return BadArgument;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return Done;
}

// Runs one function's work; a behaviour file that cannot be used ends it with BadBehaviourFile.
template <typename TWork>
int32_t Guarded(TWork work) {
  try {
    return work();
  } catch (const std::exception&) {
    return BadBehaviourFile;
  }
}

// Scans the document on the scanner into the images whose paths are given (null: not wanted).
int32_t ScanDocument(const char* imageAPath, const char* imagePath) {
  if (!Started) return NotStarted;
  if (!ReadKeyValueFile(EngineFolder() / "document.txt")) return NothingOnReader;
  if (imageAPath != nullptr && !WriteWholeFile(imageAPath, DocumentImage(EScanLight::Infrared)))
    return CannotWriteFile;
  if (imagePath != nullptr && !WriteWholeFile(imagePath, DocumentImage(EScanLight::Visible)))
    return CannotWriteFile;
  return Done;
}

}  // namespace

extern "C" {

int32_t VEXLO_CALL lLoadIdcardLibrary(void) {
  return Guarded([] {
    if (std::filesystem::exists(EngineFolder() / "reader-unplugged")) return NothingOnReader;
    Started = true;
    return Done;
  });
}

int32_t VEXLO_CALL lFreeIdcardLibrary(void) {
  Started = false;
  return Done;
}

int32_t VEXLO_CALL lReadRFID(void* result, const char* photoFile) {
  return Guarded([&] {
    if (!Started) return NotStarted;
    if (result == nullptr || photoFile == nullptr) return BadArgument;
    const auto card = ReadKeyValueFile(EngineFolder() / "card.txt");
    if (!card) return NothingOnReader;
    FillCardResult(static_cast<uint8_t*>(result), *card);
    return WriteWholeFile(photoFile, CardPhoto()) ? Done : CannotWriteFile;
  });
}

int32_t VEXLO_CALL lScanAndRecogFile(const char* imageAPath, const char* imagePath, int32_t docCode, void* result,
                          int32_t* scanParams) {
  return Guarded([&] {
    if (!Started) return NotStarted;
    if (imageAPath == nullptr || imagePath == nullptr || result == nullptr || scanParams == nullptr ||
        !IsDocumentCode(docCode))
      return BadArgument;
    const auto document = ReadKeyValueFile(EngineFolder() / "document.txt");
    if (!document) return NothingOnReader;
    FillDocumentResult(static_cast<uint8_t*>(result), docCode, *document);
    return ScanDocument(imageAPath, imagePath);
  });
}

int32_t VEXLO_CALL lScanImgFile(const char* imagePath) {
  if (imagePath == nullptr) return BadArgument;
  return Guarded([&] { return ScanDocument(nullptr, imagePath); });
}

int32_t VEXLO_CALL lScanImgFileEx(const char* imageAPath, const char* imagePath) {
  if (imageAPath == nullptr || imagePath == nullptr) return BadArgument;
  return Guarded([&] { return ScanDocument(imageAPath, imagePath); });
}

// The virtual scanner reads no barcodes.
int32_t VEXLO_CALL lGetBarcodeResult(char* buffer, int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return NothingOnReader;
}

intptr_t VEXLO_CALL lCalibrateScanner(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6) {
  return Guarded([&] {
    // The same line ends ("\n") on every system.
    std::ostringstream line;
    line << a1 << ' ' << a2 << ' ' << a3 << ' ' << a4 << ' ' << a5 << ' ' << a6 << '\n';
    return WriteOwnerOnlyFile((EngineFolder() / "calibration.log").string(), line.str(), true) ? Done : CannotWriteFile;
  });
}

// The virtual scanner has no buttons and never drifts.
int32_t VEXLO_CALL lGetButtonDownType(void) { return 0; }
int32_t VEXLO_CALL lCalibrateNeeded(void) { return 0; }

int32_t VEXLO_CALL lGetVersionInfo(char* buffer, int32_t size) { return CopyText(VersionText, buffer, size); }
int32_t VEXLO_CALL lGetVidPidSN(char* buffer, int32_t size) { return CopyText(DeviceText, buffer, size); }

}  // extern "C"
