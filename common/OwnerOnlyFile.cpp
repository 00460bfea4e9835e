#include "common/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/WriteAll.h"

namespace {
constexpr mode_t OwnerOnly = 0600;
}  // namespace

int OpenOwnerOnly(const std::string& path, int flags) {
  // Made with O_EXCL, so that the mode is set on a file this call made and never on one that was
  // there; a file removed between the two opens is made again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int made = ::open(path.c_str(), flags | O_CREAT | O_EXCL, OwnerOnly);
    if (made >= 0) {
      // The umask may have taken the owner's bits too.
      if (::fchmod(made, OwnerOnly) == 0) return made;
      const int error = errno;
      ::close(made);
      ::unlink(path.c_str());
      errno = error;
      return -1;
    }
    if (errno != EEXIST) return -1;
    const int opened = ::open(path.c_str(), flags);
    if (opened >= 0 || errno != ENOENT) return opened;
  }
  return -1;
}

bool WriteOwnerOnlyFile(const std::string& path, std::string_view bytes, bool append) {
  const int fd = OpenOwnerOnly(path, O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC));
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  return ::close(fd) == 0 && written;
}
