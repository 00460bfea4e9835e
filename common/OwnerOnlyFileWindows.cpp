#include <fstream>

#include "common/OwnerOnlyFile.h"

// Windows has no umask: a new file takes the access list of its folder.
bool WriteOwnerOnlyFile(const std::string& path, std::string_view bytes, bool append) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}
