#include "EngineFolder.h"

#include <dlfcn.h>

#include <stdexcept>

std::filesystem::path EngineFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&EngineFolder), &info) == 0 || info.dli_fname == nullptr)
    throw std::runtime_error("cannot find the engine's own file");
  // A library loaded by a relative path is named relative to the directory current at load time.
  return std::filesystem::absolute(info.dli_fname).parent_path();
}
