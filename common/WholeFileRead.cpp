/*
 * Reads a regular file through a POSIX descriptor. ReadWholeFile opens and closes it, while
 * ReadOpenFile checks it and appends its bytes; errno carries the reason for a failure, after
 * which text may hold part of the file.
 */
#include "common/WholeFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool ReadOpenFile(int fd, std::string& text, std::size_t limit) {
  // Asked of the open descriptor, so the answer is about the very file that is read.
  struct stat status {};
  if (::fstat(fd, &status) != 0) return false;
  if (!S_ISREG(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const std::size_t start = text.size();
  char buffer[8192];
  for (;;) {
    // Only bytes added here count, and a file of exactly limit bytes passes.
    if (text.size() - start > limit) {
      errno = EFBIG;
      return false;
    }
    const ssize_t received = ::read(fd, buffer, sizeof buffer);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) return false;
    if (received == 0) return true;
    text.append(buffer, static_cast<std::size_t>(received));
  }
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::size_t limit) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool read = ReadOpenFile(fd, text, limit);
  // close may overwrite the errno the caller needs.
  const int savedErrno = errno;
  ::close(fd);
  errno = savedErrno;
  return read;
}
