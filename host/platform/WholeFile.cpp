/*
 * Writes the content to a new file beside the target, syncs it, and only then renames it over the
 * target, so that the target's name leads to the old content or the new.
 */
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "common/WriteAll.h"

namespace {

// A fresh file beside target, created with mode (subject to the umask); -1 on failure.
int CreateTemporaryFile(const std::string& target, mode_t mode, std::string& temporaryName) {
  // Shared by all threads, so that two calls in one process never try the same name until the
  // counter wraps.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool ReplaceFileWhole(const std::string& target, std::string_view content, mode_t mode, bool exactMode) {
  std::string temporaryName;
  const int fd = CreateTemporaryFile(target, mode, temporaryName);
  if (fd < 0) return false;
  // The umask can narrow the mode given at creation: 0666 under umask 022 gives 0644, which fchmod
  // sets back to 0666.
  bool written = WriteAll(fd, content) && (!exactMode || ::fchmod(fd, mode) == 0) && ::fsync(fd) == 0;
  int error = errno;
  // A close error counts only when all before it succeeded; otherwise the earlier errno is kept.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written || ::rename(temporaryName.c_str(), target.c_str()) != 0) {
    if (written) error = errno;
    ::unlink(temporaryName.c_str());
    errno = error;
    return false;
  }
  // Make the rename itself durable; the new file is in place whatever this returns.
  const std::string folder = std::filesystem::path(target).parent_path().string();
  const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  return true;
}
