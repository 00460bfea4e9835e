#include "AdapterUnderTest.h"

#include <sstream>
#include <stdexcept>

namespace {

template <typename TFunction>
TFunction* FindExport(void* library, const char* name) {
  void* address = dlsym(library, name);
  if (address == nullptr) throw std::runtime_error(std::string("the adapter does not export ") + name);
  return reinterpret_cast<TFunction*>(address);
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
  std::filesystem::copy_file(ADAPTER_FILE, folder_ / "libZRD_700K.so");
  if (const char* source = EngineFileOf(engine)) std::filesystem::copy_file(source, EngineFile());
  std::filesystem::create_directory(work_);
  previousDirectory_ = std::filesystem::current_path();
  std::filesystem::current_path(work_);
}

TAdapterUnderTest::~TAdapterUnderTest() {
  Unload();
  std::filesystem::current_path(previousDirectory_);
}

void TAdapterUnderTest::Load(int dlopenFlags) {
  library_ = dlopen((folder_ / "libZRD_700K.so").c_str(), dlopenFlags);
  if (library_ == nullptr) throw std::runtime_error(std::string("cannot load the adapter: ") + dlerror());
  InitScanner = FindExport<int32_t(void)>(library_, "ZRD_InitScanner");
  ReadCard = FindExport<int32_t(IdCardInfo*)>(library_, "ZRD700K_ReadCard");
  GetIDCardImage = FindExport<int32_t(uint8_t*, int32_t)>(library_, "ZRD_GetIDCardImage");
  UninScanner = FindExport<int32_t(void)>(library_, "ZRD_UninScanner");
  Init562 = FindExport<int32_t(void)>(library_, "Init_562");
  ReadIDCard562 = FindExport<int32_t(IdCardInfo*)>(library_, "ReadIDCard_562");
  FreeScanner562 = FindExport<int32_t(void)>(library_, "FreeScanner_562");
  Scan = FindExport<int32_t(int32_t, int32_t, int32_t, ScanInfo*)>(library_, "ZRD_Scan");
  GetScandImagePath = FindExport<int32_t(char*, char*, int32_t)>(library_, "ZRD_GetScandImagePath");
  ExecScan562 = FindExport<int32_t(int32_t, int32_t, int32_t, ScanInfo*)>(library_, "ExecScan_562");
  Calibration562 = FindExport<intptr_t(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>(
      library_, "Calibration_562");
}

void TAdapterUnderTest::Unload() {
  if (library_ != nullptr) dlclose(library_);
  library_ = nullptr;
}

std::string TAdapterUnderTest::Folder() const { return folder_.string() + "/"; }

std::filesystem::path TAdapterUnderTest::EngineFile() const { return folder_ / "libVexlo.so"; }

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
  const size_t baseLength = base.string().size() + 1;
  const auto folder = base / std::string(length - baseLength - 1, fill);
  std::filesystem::create_directory(folder);
  return folder;
}

std::string PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}
