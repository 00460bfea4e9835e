#pragma once
// A private copy of the adapter library, with a chosen engine beside it, in a temporary folder,
// loaded at run time as an outside program would. The adapter looks for its engine only beside
// itself, so every test gets its own adapter instance and engine. The current directory is a
// "work" folder inside the temporary folder while the object lives (the card photo goes there).
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TestLibrary.h"
#include "ZRD_700K.h"

enum class EEngine {
  None,                 // no engine beside the adapter
  Fake,                 // the scripted engine (FakeEngine.cpp)
  FakeWithoutVidPidSN,  // the scripted engine lacking lGetVidPidSN
  Virtual,              // the shipped virtual reader
};

// The engine file to copy beside an adapter; null for EEngine::None.
const char* EngineFileOf(EEngine engine);

class TAdapterUnderTest {
 public:
  // folderLength: the length of the adapter's folder, trailing separator included; 0 for any.
  explicit TAdapterUnderTest(EEngine engine, size_t folderLength = 0);
  ~TAdapterUnderTest();
  TAdapterUnderTest(const TAdapterUnderTest&) = delete;
  TAdapterUnderTest& operator=(const TAdapterUnderTest&) = delete;

  // Loads the adapter copy (running its start-up) and finds its exports; throws when it cannot.
  // global: see OpenTestLibrary.
  void Load(bool global = false);
  // Unloads it (running its shut-down).
  void Unload();

  // The adapter's and engine's folder, with its trailing separator.
  std::string Folder() const;
  const std::filesystem::path& WorkFolder() const { return work_; }
  std::filesystem::path EngineFile() const;

  // Writes one of the engine's behaviour files.
  void SetEngineFile(const std::string& name, const std::string& bytes) const;
  // The lines the scripted engine logged, in order.
  std::vector<std::string> EngineCalls() const;

  decltype(&ZRD_InitScanner) InitScanner = nullptr;
  decltype(&ZRD700K_ReadCard) ReadCard = nullptr;
  decltype(&ZRD_GetIDCardImage) GetIDCardImage = nullptr;
  decltype(&ZRD_UninScanner) UninScanner = nullptr;
  decltype(&Init_562) Init562 = nullptr;
  decltype(&ReadIDCard_562) ReadIDCard562 = nullptr;
  decltype(&FreeScanner_562) FreeScanner562 = nullptr;
  decltype(&ZRD_Scan) Scan = nullptr;
  decltype(&ZRD_GetScandImagePath) GetScandImagePath = nullptr;
  decltype(&ExecScan_562) ExecScan562 = nullptr;
  decltype(&Calibration_562) Calibration562 = nullptr;
  decltype(&ZRD_ReloadScanner) ReloadScanner = nullptr;

 private:
  TTempFolder temp_;
  std::filesystem::path folder_;  // of the adapter and its engine
  std::filesystem::path work_;
  std::filesystem::path previousDirectory_;
  void* library_ = nullptr;
};

// A new folder below base whose path, written with a trailing separator, is exactly length bytes.
std::filesystem::path MakeFolderOfLength(const std::filesystem::path& base, char fill, size_t length);

// A file of count bytes that differ from one position to the next.
std::string PatternBytes(size_t count);
