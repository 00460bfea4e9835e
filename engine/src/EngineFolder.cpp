#include "EngineFolder.h"

#include <stdexcept>

#include "common/OwnFile.h"
#include "common/UserDataFolder.h"

std::filesystem::path EngineFolder() {
#ifdef ZRD_USER_DATA_FOLDER
  // Installed, the engine's folder is read-only: the reader's files lie in the data folder of the
  // program that uses the reader.
  const std::string folder = UserDataFolder(VirtualReaderProgram);
  if (folder.empty()) throw std::runtime_error("cannot find the user's data folder");
  return folder;
#else
  const std::string file = FileHoldingAddress(reinterpret_cast<const void*>(&EngineFolder));
  if (file.empty()) throw std::runtime_error("cannot find the engine's own file");
  return std::filesystem::path(file).parent_path();
#endif
}
