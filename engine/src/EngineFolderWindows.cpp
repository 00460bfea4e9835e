/*
 * Finds the folder of the module that holds this code by asking Windows for the module and then
 * for its file name.
 */
#include "EngineFolder.h"

#include <windows.h>

#include <stdexcept>
#include <string>

std::filesystem::path EngineFolder() {
  HMODULE engine = nullptr;
  // An address inside this function picks the module; its reference count stays unchanged, so
  // nothing has to be released.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&EngineFolder), &engine))
    throw std::runtime_error("cannot find the engine's own file");
  // Long paths are allowed: grow the buffer until the whole name fits.
  std::wstring file(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(engine, file.data(), static_cast<DWORD>(file.size()));
    if (length == 0) throw std::runtime_error("cannot find the engine's own file");
    // A truncated name returns the full buffer size, so only a smaller length proves that it
    // fitted; 260 characters then become 520.
    if (length < file.size()) {
      file.resize(length);
      return std::filesystem::path(file).parent_path();
    }
    file.resize(file.size() * 2);
  }
}
