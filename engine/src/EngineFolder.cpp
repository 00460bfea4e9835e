#include "EngineFolder.h"

#include <dlfcn.h>

#include <stdexcept>

#include "common/UserDataFolder.h"

std::filesystem::path EngineFolder() {
#ifdef ZRD_USER_DATA_FOLDER
  // Installed, the engine's folder is read-only: the reader's files lie in the data folder of the
  // program that uses the reader.
  const std::string folder = UserDataFolder(VirtualReaderProgram);
  if (folder.empty()) throw std::runtime_error("cannot find the user's data folder");
  return folder;
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&EngineFolder), &info) == 0 || info.dli_fname == nullptr)
    throw std::runtime_error("cannot find the engine's own file");
  // A library loaded by a relative path is named relative to the directory current at load time.
  return std::filesystem::absolute(info.dli_fname).parent_path();
#endif
}
