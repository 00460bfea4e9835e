// Identity-card reading: start the engine, read the card into IdCardInfo, hand out the photo,
// release the engine, load it again.
#include "ZRD_700K.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AdapterPlatform.h"
#include "AdapterState.h"
#include "FieldCopy.h"

namespace {

// The engine writes the card photo here, relative to the current directory.
constexpr char CardPhotoName[] = "image.bmp";

struct TCardField {
  int32_t EngineOffset;
  size_t RecordOffset;
  size_t Width;
};

constexpr TCardField CardFields[] = {
    {VEXLO_AT_NAME, offsetof(IdCardInfo, Name), sizeof(IdCardInfo::Name)},
    {VEXLO_AT_SEX, offsetof(IdCardInfo, Sex), sizeof(IdCardInfo::Sex)},
    {VEXLO_AT_NATION, offsetof(IdCardInfo, Nation), sizeof(IdCardInfo::Nation)},
    {VEXLO_AT_BIRTH_DATE, offsetof(IdCardInfo, BirthDate), sizeof(IdCardInfo::BirthDate)},
    {VEXLO_AT_ADDRESS, offsetof(IdCardInfo, Address), sizeof(IdCardInfo::Address)},
    {VEXLO_AT_ID_NUMBER, offsetof(IdCardInfo, IdNumber), sizeof(IdCardInfo::IdNumber)},
    {VEXLO_AT_AUTHORITY, offsetof(IdCardInfo, Authority), sizeof(IdCardInfo::Authority)},
    {VEXLO_AT_VALID_FROM, offsetof(IdCardInfo, ValidFrom), sizeof(IdCardInfo::ValidFrom)},
    {VEXLO_AT_VALID_TO, offsetof(IdCardInfo, ValidTo), sizeof(IdCardInfo::ValidTo)},
};

// Reads the whole photo file into buffer when it fits; copies nothing otherwise.
bool CopyPhoto(uint8_t* buffer, int32_t size) {
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(CardPhotoName, error);
  if (error || fileSize > static_cast<uintmax_t>(size)) return false;
  std::ifstream in(CardPhotoName, std::ios::binary);
  std::vector<char> bytes(fileSize);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that changed size while being read is not the photo of the last read.
  if (!in || in.peek() != std::ifstream::traits_type::eof()) return false;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  return true;
}

// The exports and their second names call these, never each other: an exported name may be
// bound to another library's function of the same name.
int32_t InitScanner() {
  std::lock_guard guard(AdapterLock());
  TAdapterState& adapter = Adapter();
  adapter.ScannerReady = false;
  if (!adapter.EngineLoaded) return ZRD_FAILURE;
  if (adapter.Engine.lLoadIdcardLibrary() == 0) {
    adapter.ScannerReady = true;
    return ZRD_SUCCESS;
  }
  ReleaseEngine();
  return ZRD_FAILURE;
}

int32_t ReadCard(IdCardInfo* info) {
  std::lock_guard guard(AdapterLock());
  TAdapterState& adapter = Adapter();
  DeleteFile(adapter.HostPhotoPath);
  DeleteFile(CardPhotoName);
  adapter.CardRead = false;
  if (!adapter.ScannerReady || info == nullptr) return ZRD_FAILURE;

  uint8_t* const block = ZeroedResultBlock();
  if (adapter.Engine.lReadRFID(block, CardPhotoName) != 0) return ZRD_FAILURE;

  auto* record = reinterpret_cast<char*>(info);
  for (const auto& field : CardFields)
    CopyField(record + field.RecordOffset, field.Width, ResultText(block, field.EngineOffset, field.Width));
  adapter.CardRead = true;
  return ZRD_SUCCESS;
}

int32_t UninScanner() {
  std::lock_guard guard(AdapterLock());
  ReleaseEngine();
  return ZRD_FAILURE;  // answers 1 whether or not an engine was held
}

// Loads the engine again as the library's start-up does; a failure only leaves it unloaded.
int32_t ReloadScanner() {
  std::lock_guard guard(AdapterLock());
  return StartAdapterLocked().empty() ? ZRD_SUCCESS : ZRD_FAILURE;
}

}  // namespace

extern "C" {

int32_t ZRD_CALL ZRD_InitScanner(void) { return InitScanner(); }

int32_t ZRD_CALL ZRD700K_ReadCard(IdCardInfo* info) { return ReadCard(info); }

int32_t ZRD_CALL ZRD_GetIDCardImage(uint8_t* buffer, int32_t size) {
  std::lock_guard guard(AdapterLock());
  if (buffer == nullptr || size < ZRD_ID_CARD_IMAGE_SIZE || !Adapter().CardRead) return ZRD_FAILURE;
  return CopyPhoto(buffer, size) ? ZRD_SUCCESS : ZRD_FAILURE;
}

int32_t ZRD_CALL ZRD_UninScanner(void) { return UninScanner(); }

int32_t ZRD_CALL Init_562(void) { return InitScanner(); }

int32_t ZRD_CALL ReadIDCard_562(IdCardInfo* info) { return ReadCard(info); }

int32_t ZRD_CALL FreeScanner_562(void) { return UninScanner(); }

int32_t ZRD_CALL ZRD_ReloadScanner(void) { return ReloadScanner(); }

}  // extern "C"
