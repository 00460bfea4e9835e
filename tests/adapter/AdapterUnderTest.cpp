/*
 * Lays out a folder with an adapter and its engine, loads the adapter from there and fills the
 * function pointers that tests call through. The constructor stops short of loading, so a test can
 * write engine scripts before Load runs the start-up. Adapter, scripts and call log share one
 * folder, through which SetEngineFile steers the engine and EngineCalls reads back what it did.
 */
#include "AdapterUnderTest.h"

#include <sstream>
#include <stdexcept>

namespace {

template <typename TPointer>
void FindExport(void* library, const char* name, TPointer& function) {
  static_assert(TIsLibraryConvention<TPointer>::value, "the adapter's exports are called as ZRD_CALL");
  void* address = TestLibraryFunction(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("the adapter does not export ") + name);
  function = reinterpret_cast<TPointer>(address);
}

}  // namespace

const char* EngineFileOf(EEngine engine) {
  switch (engine) {
    case EEngine::Fake: return FAKE_ENGINE_FILE;
    case EEngine::FakeWithoutVidPidSN: return FAKE_ENGINE_WITHOUT_VIDPIDSN_FILE;
    case EEngine::Virtual: return VIRTUAL_ENGINE_FILE;
    case EEngine::None: break;
  }
  return nullptr;
}

TAdapterUnderTest::TAdapterUnderTest(EEngine engine, size_t folderLength)
    : folder_(folderLength == 0 ? temp_.Path() : MakeFolderOfLength(temp_.Path(), 'a', folderLength)),
      work_(temp_ / "work") {
  std::filesystem::copy_file(ADAPTER_FILE, folder_ / AdapterFileName);
  if (const char* source = EngineFileOf(engine)) std::filesystem::copy_file(source, EngineFile());
  std::filesystem::create_directory(work_);
  previousDirectory_ = std::filesystem::current_path();
  std::filesystem::current_path(work_);
}

// The library is closed and the work folder left before temp_ is destroyed, since Windows does not
// delete a loaded DLL or a current directory.
TAdapterUnderTest::~TAdapterUnderTest() {
  Unload();
  std::filesystem::current_path(previousDirectory_);
}

void TAdapterUnderTest::Load(bool global) {
  // The handle is stored before the exports are looked up, so when one is missing and this throws,
  // the destructor still closes the library.
  library_ = OpenTestLibrary(folder_ / AdapterFileName, global);
  FindExport(library_, "ZRD_InitScanner", InitScanner);
  FindExport(library_, "ZRD700K_ReadCard", ReadCard);
  FindExport(library_, "ZRD_GetIDCardImage", GetIDCardImage);
  FindExport(library_, "ZRD_UninScanner", UninScanner);
  FindExport(library_, "Init_562", Init562);
  FindExport(library_, "ReadIDCard_562", ReadIDCard562);
  FindExport(library_, "FreeScanner_562", FreeScanner562);
  FindExport(library_, "ZRD_Scan", Scan);
  FindExport(library_, "ZRD_GetScandImagePath", GetScandImagePath);
  FindExport(library_, "ExecScan_562", ExecScan562);
  FindExport(library_, "Calibration_562", Calibration562);
  FindExport(library_, "ZRD_ReloadScanner", ReloadScanner);
}

void TAdapterUnderTest::Unload() {
  if (library_ != nullptr) CloseTestLibrary(library_);
  library_ = nullptr;
}

std::string TAdapterUnderTest::Folder() const { return folder_.string() + Separator; }

std::filesystem::path TAdapterUnderTest::EngineFile() const { return folder_ / EngineFileName; }

void TAdapterUnderTest::SetEngineFile(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(folder_ / name, bytes);
}

std::vector<std::string> TAdapterUnderTest::EngineCalls() const {
  std::istringstream log(ReadFileBytes(folder_ / "calls.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::filesystem::path MakeFolderOfLength(const std::filesystem::path& base, char fill, size_t length) {
  // Counts base and the separator after it; the name then leaves one byte for the trailing
  // separator. With a base of 20 bytes and length 241 the name gets 241 - 21 - 1 = 219 bytes.
  const size_t baseLength = base.string().size() + 1;
  const auto folder = base / std::string(length - baseLength - 1, fill);
  std::filesystem::create_directory(folder);
  return folder;
}

std::string PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  // Multiples of 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so byte 256 is
  // 1 where byte 0 is 0.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}
