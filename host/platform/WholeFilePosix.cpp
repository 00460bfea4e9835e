#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/WriteAll.h"
#include "platform/WholeFileTemporaries.h"

namespace {


// A fresh file beside target, readable and writable by its owner only and locked for as long
// as the returned descriptor stays open; -1 on failure.
int CreateTemporaryFile(const std::string& target, std::string& temporaryName) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = TemporaryFileName(target, static_cast<unsigned long>(getpid()), counter++);
    const int fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat status {};
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &status) != 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporaryName.c_str());
      errno = error;
      return -1;
    }
    if (status.st_nlink > 0) return fd;
    // A cleaner took the file for abandoned before the lock was ours and removed it: another
    // name is tried.
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Removes one temporary file when no writer holds it.
void RemoveIfAbandoned(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {}, named {};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(name.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
    ::unlink(name.c_str());
  ::close(fd);
}

}  // namespace

void RemoveAbandonedTemporaryFiles(const std::string& target) {
  ForEachTemporaryFile(target, [](const std::string& path) { RemoveIfAbandoned(path); });
}

bool ReplaceFileWhole(const std::string& target, std::string_view content) {
  RemoveAbandonedTemporaryFiles(target);
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0600;
  std::string temporaryName;
  const int fd = CreateTemporaryFile(target, temporaryName);
  if (fd < 0) return false;
  // Renamed while still open and locked, so that no cleaner ever takes it for abandoned.
  const bool replaced = WriteAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0 &&
                        ::rename(temporaryName.c_str(), target.c_str()) == 0;
  const int error = errno;
  if (!replaced) ::unlink(temporaryName.c_str());
  // The content is on disk (fsync) before the rename; closing can no longer lose it.
  ::close(fd);
  if (!replaced) {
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
