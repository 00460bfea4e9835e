#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/OwnerOnlyFile.h"
#include "common/WriteAll.h"

namespace {

// Writes bytes at the end of the open file; on failure takes the file back to where it ended.
bool AppendWhole(int fd, std::string_view bytes) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const off_t lengthBefore = ::lseek(fd, 0, SEEK_END);
  if (lengthBefore < 0) return false;
  if (WriteAll(fd, bytes)) return true;
  // Callers serialise their appends (the log's lock, a device's lock), so nothing of anybody
  // else's lies after lengthBefore. Best effort: the write has failed either way.
  (void)::ftruncate(fd, lengthBefore);
  return false;
}

}  // namespace

bool AppendToFile(const std::string& fileName, std::string_view bytes) {
  // Non-blocking, so that a FIFO in the file's place fails at once instead of waiting for a
  // reader; it has no effect on a regular file.
  const int fd = OpenOwnerOnly(fileName, O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = AppendWhole(fd, bytes);
  const bool closed = ::close(fd) == 0;
  return written && closed;
}
