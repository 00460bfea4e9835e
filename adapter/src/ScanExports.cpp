// Document scanning: scan and recognise a document into ScanInfo, hand out the scan images' paths,
// and pass a calibration call to the engine.
#include "ZRD_700K.h"

#include <array>
#include <cstring>
#include <string_view>

#include "AdapterPlatform.h"
#include "AdapterState.h"
#include "FieldCopy.h"

namespace {

constexpr int32_t NoSource = -1;                 // the field stays empty
constexpr std::string_view Female = "\xC5\xAE";  // "女" in GB18030, as in GBK

// A document kind the adapter accepts, the engine code it becomes and where its fields come from
// where kinds differ.
struct TDocumentKind {
  int32_t Kind;
  int32_t EngineCode;
  int32_t NameAt;
  int32_t NationAt;
  int32_t AddressAt;
  int32_t DocNumberAt;
  bool EmptySexMeansFemale;
};

constexpr TDocumentKind DocumentKinds[] = {
    {0, 1, VEXLO_AT_NAME, VEXLO_AT_NATION, VEXLO_AT_ADDRESS, VEXLO_AT_DOC_NUMBER, false},
    {1, 4, VEXLO_AT_DOC_NAME, NoSource, VEXLO_AT_DOC_ADDRESS, VEXLO_AT_DOC_NUMBER, true},
    {2, 12, VEXLO_AT_NAME, VEXLO_AT_NATION, VEXLO_AT_ADDRESS, VEXLO_AT_DOC_NUMBER, false},
    {5, 2, VEXLO_AT_NAME, VEXLO_AT_NATION, VEXLO_AT_ADDRESS, VEXLO_AT_ID_NUMBER, false},
    {6, 6, VEXLO_AT_NAME, VEXLO_AT_NATION, VEXLO_AT_ADDRESS, VEXLO_AT_ID_NUMBER, false},
};

const TDocumentKind* FindKind(int32_t kind) {
  for (const auto& each : DocumentKinds)
    if (each.Kind == kind) return &each;
  return nullptr;
}

// The scan parameters the engine expects: all zero but the fifth.
std::array<int32_t, VEXLO_SCAN_PARAM_COUNT> ScanParams() {
  std::array<int32_t, VEXLO_SCAN_PARAM_COUNT> params{};
  params[4] = 1;
  return params;
}

template <size_t Width>
void CopyFromBlock(char (&field)[Width], const uint8_t* block, int32_t offset) {
  CopyField(field, offset == NoSource ? std::string_view() : ResultText(block, offset, Width));
}

void FillScanInfo(ScanInfo& info, const TDocumentKind& kind, const uint8_t* block) {
  CopyFromBlock(info.Name, block, kind.NameAt);
  const std::string_view sex = ResultText(block, VEXLO_AT_SEX, sizeof info.Sex);
  CopyField(info.Sex, sex.empty() && kind.EmptySexMeansFemale ? Female : sex);
  CopyFromBlock(info.Nation, block, kind.NationAt);
  CopyFromBlock(info.BirthDate, block, VEXLO_AT_BIRTH_DATE);
  CopyFromBlock(info.Address, block, kind.AddressAt);
  CopyFromBlock(info.ValidFrom, block, VEXLO_AT_VALID_FROM);
  CopyFromBlock(info.ValidTo, block, VEXLO_AT_VALID_TO);
  CopyFromBlock(info.DocNumber, block, kind.DocNumberAt);
  CopyFromBlock(info.ExtraText1, block, VEXLO_AT_TEXT1);
  CopyFromBlock(info.ExtraText2, block, VEXLO_AT_TEXT2);
  CopyFromBlock(info.ExtraText3, block, VEXLO_AT_TEXT3);
}

// Whether path and its NUL fit in a buffer of size bytes.
bool FitsWithNul(const char* path, int32_t size) { return std::strlen(path) + 1 <= static_cast<size_t>(size); }

// ZRD_Scan and its second name call this, never each other: an exported name may be bound to
// another library's function of the same name.
int32_t Scan(int32_t kind, ScanInfo* info) {
  std::lock_guard guard(AdapterLock());
  TAdapterState& adapter = Adapter();
  adapter.ScanDone = false;
  DeleteFile(adapter.ScanImageAPath);
  DeleteFile(adapter.ScanImagePath);
  if (!adapter.ScannerReady || info == nullptr) return ZRD_FAILURE;

  const TDocumentKind* documentKind = FindKind(kind);
  if (documentKind == nullptr) return ZRD_FAILURE;
  uint8_t* const block = ZeroedResultBlock();
  auto params = ScanParams();
  if (adapter.Engine.lScanAndRecogFile(adapter.ScanImageAPath, adapter.ScanImagePath, documentKind->EngineCode,
                                       block, params.data()) != 0)
    return ZRD_FAILURE;

  FillScanInfo(*info, *documentKind, block);
  adapter.ScanDone = true;
  return ZRD_SUCCESS;
}

}  // namespace

extern "C" {

int32_t ZRD_CALL ZRD_Scan(int32_t kind, int32_t, int32_t, ScanInfo* info) { return Scan(kind, info); }

int32_t ZRD_CALL ExecScan_562(int32_t kind, int32_t, int32_t, ScanInfo* info) { return Scan(kind, info); }

int32_t ZRD_CALL ZRD_GetScandImagePath(char* imageAPath, char* imagePath, int32_t size) {
  std::lock_guard guard(AdapterLock());
  const TAdapterState& adapter = Adapter();
  if (size < ZRD_SCAN_PATH_BUFFER_SIZE || !adapter.ScanDone || imageAPath == nullptr || imagePath == nullptr)
    return ZRD_FAILURE;
  if (!FileExists(adapter.ScanImagePath) || !FileExists(adapter.ScanImageAPath)) return ZRD_FAILURE;
  if (!FitsWithNul(adapter.ScanImageAPath, size) || !FitsWithNul(adapter.ScanImagePath, size)) return ZRD_FAILURE;
  std::strcpy(imageAPath, adapter.ScanImageAPath);
  std::strcpy(imagePath, adapter.ScanImagePath);
  return ZRD_SUCCESS;
}

intptr_t ZRD_CALL Calibration_562(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6) {
  std::lock_guard guard(AdapterLock());
  const TAdapterState& adapter = Adapter();
  // A released engine must not be called.
  if (!adapter.EngineLoaded) return ZRD_FAILURE;
  return adapter.Engine.lCalibrateScanner(a1, a2, a3, a4, a5, a6);
}

}  // extern "C"
