#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

std::string ProgramFolder() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) throw std::system_error(errno, std::generic_category(), "Cannot find the program's folder");
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      break;
    }
    path.resize(path.size() * 2);  // the link may have been cut short
  }
  return path.substr(0, path.rfind('/') + 1);
}
