#include "AdapterState.h"

#include <cstring>
#include <string_view>

#include "AdapterPlatform.h"
#include "common/UserDataFolder.h"

namespace {

constinit TAdapterState State;
constinit TAdapterMutex Lock;
constinit uint8_t ResultBlock[VEXLO_RESULT_SIZE] = {};

constexpr std::string_view ImageFileName = "image.bmp";
constexpr std::string_view ImageAFileName = "ImgA.bmp";

// Writes text into target when it fits with its NUL; otherwise leaves target alone and returns false.
template <size_t Size>
bool StoreText(char (&target)[Size], std::string_view text) {
  if (text.size() + 1 > Size) return false;
  std::memcpy(target, text.data(), text.size());
  target[text.size()] = '\0';
  return true;
}

// The file's folder with its trailing separator.
std::string_view FolderOf(std::string_view file) { return file.substr(0, file.rfind(PathSeparator) + 1); }

template <size_t Size>
std::string StoreFolder(char (&target)[Size], std::string_view file, std::string_view what) {
  if (file.find(PathSeparator) == std::string_view::npos) return "cannot find the folder of " + std::string(what);
  if (!StoreText(target, FolderOf(file)))
    return "the folder of " + std::string(what) + " is longer than " + std::to_string(Size - 1) +
           " bytes: " + std::string(FolderOf(file));
  return {};
}

template <size_t Size>
std::string StorePath(char (&target)[Size], std::string_view folder, std::string_view name) {
  const std::string path = std::string(folder) + PathSeparator + std::string(name);
  if (!StoreText(target, path)) return "the path " + path + " is longer than " + std::to_string(Size - 1) + " bytes";
  return {};
}

// Where the scan images go: beside the adapter; in a build for installing, whose folder is
// read-only, in the data folder of the program that uses the reader. Empty when it cannot be found.
std::string ScanFolder() {
#ifdef ZRD_USER_DATA_FOLDER
  return UserDataFolder(VirtualReaderProgram);
#else
  return State.AdapterFolder;
#endif
}

// In the order the paths depend on each other; stops at the first that does not fit.
std::string ComposePaths() {
  const std::string adapterFile = AdapterFilePath();
  const std::string programFile = ProgramFilePath();
  std::string error = StoreFolder(State.AdapterFolder, adapterFile, "the adapter library");
  const std::string scanFolder = error.empty() ? ScanFolder() : std::string();
  if (error.empty() && scanFolder.empty())
    error = "cannot find the user's data folder: " + std::string(UserDataFolderVariable) + " is not set";
  if (error.empty()) error = StorePath(State.EnginePath, State.AdapterFolder, EngineFileName);
  if (error.empty()) error = StorePath(State.ScanImagePath, scanFolder, ImageFileName);
  if (error.empty()) error = StoreFolder(State.HostFolder, programFile, "the program");
  if (error.empty()) error = StorePath(State.HostPhotoPath, State.HostFolder, ImageFileName);
  if (error.empty()) error = StorePath(State.ScanImageAPath, scanFolder, ImageAFileName);
  return error;
}

}  // namespace

TAdapterState& Adapter() { return State; }

TAdapterMutex& AdapterLock() { return Lock; }

std::string StartAdapter() {
  std::lock_guard guard(Lock);
  return StartAdapterLocked();
}

std::string StartAdapterLocked() {
  ReleaseEngine();
  if (std::string error = ComposePaths(); !error.empty()) return error;
  std::string error;
  State.EngineModule = LoadEngine(State.EnginePath, State.Engine, error);
  State.EngineLoaded = State.EngineModule != nullptr;
  return error;
}

void StopAdapter() {
  std::lock_guard guard(Lock);
  if (State.EngineLoaded) ReleaseEngine();
}

uint8_t* ZeroedResultBlock() {
  std::memset(ResultBlock, 0, sizeof ResultBlock);
  return ResultBlock;
}

void ReleaseEngine() {
  if (State.EngineModule != nullptr) CloseLibrary(State.EngineModule);
  State.EngineModule = nullptr;
  State.EngineLoaded = false;
  State.ScannerReady = false;
  State.Engine = TEngineFunctions{};
}
