/*
 * Opens the engine library and fills a TEngineFunctions table from one list pairing names with
 * setters. LoadEngine opens the file, then BindEngine walks the list; one absent name makes
 * LoadEngine close the library and empty the table. A returned handle belongs to the caller, who
 * keeps it open while the table is in use.
 */
#include "EngineLoader.h"

#include <iterator>
#include <type_traits>

#include "AdapterPlatform.h"

namespace {

struct TEngineEntry {
  const char* Name;
  void (*Store)(TEngineFunctions& functions, void* address);
};

// With the member as a template argument, each instance is a plain function that fits Store and
// casts to that member's own pointer type.
template <auto Member>
void StoreEntry(TEngineFunctions& functions, void* address) {
  using TPointer = std::remove_reference_t<decltype(functions.*Member)>;
  functions.*Member = reinterpret_cast<TPointer>(address);
}

constexpr TEngineEntry EngineEntries[] = {
    {"lScanAndRecogFile", &StoreEntry<&TEngineFunctions::lScanAndRecogFile>},
    {"lGetBarcodeResult", &StoreEntry<&TEngineFunctions::lGetBarcodeResult>},
    {"lLoadIdcardLibrary", &StoreEntry<&TEngineFunctions::lLoadIdcardLibrary>},
    {"lFreeIdcardLibrary", &StoreEntry<&TEngineFunctions::lFreeIdcardLibrary>},
    {"lCalibrateScanner", &StoreEntry<&TEngineFunctions::lCalibrateScanner>},
    {"lGetButtonDownType", &StoreEntry<&TEngineFunctions::lGetButtonDownType>},
    {"lGetVersionInfo", &StoreEntry<&TEngineFunctions::lGetVersionInfo>},
    {"lGetVidPidSN", &StoreEntry<&TEngineFunctions::lGetVidPidSN>},
    {"lScanImgFile", &StoreEntry<&TEngineFunctions::lScanImgFile>},
    {"lScanImgFileEx", &StoreEntry<&TEngineFunctions::lScanImgFileEx>},
    {"lCalibrateNeeded", &StoreEntry<&TEngineFunctions::lCalibrateNeeded>},
    {"lReadRFID", &StoreEntry<&TEngineFunctions::lReadRFID>},
};
// Catches a member added without an entry: with 8-byte pointers, 12 entries match a 96-byte table.
static_assert(std::size(EngineEntries) * sizeof(void*) == sizeof(TEngineFunctions),
              "one binding entry per engine function");

}  // namespace

int32_t BindEngine(void* engine, TEngineFunctions& functions, std::string& missing) {
  missing.clear();
  for (const auto& entry : EngineEntries) {
    void* address = FindFunction(engine, entry.Name);
    entry.Store(functions, address);
    // The loop continues after a miss, so the text can read "lScanImgFile, lReadRFID".
    if (address == nullptr) missing += missing.empty() ? entry.Name : std::string(", ") + entry.Name;
  }
  return missing.empty() ? 0 : -1;
}

void* LoadEngine(const char* path, TEngineFunctions& functions, std::string& error) {
  std::string reason;
  void* engine = OpenLibrary(path, reason);
  if (engine == nullptr) {
    error = std::string("cannot load the scanner engine ") + path + ": " + reason;
    return nullptr;
  }
  std::string missing;
  if (BindEngine(engine, functions, missing) != 0) {
    CloseLibrary(engine);
    // BindEngine stored the addresses it did find, and they point into the library just closed.
    functions = TEngineFunctions{};
    error = std::string("the scanner engine ") + path + " lacks the function(s) " + missing;
    return nullptr;
  }
  return engine;
}
