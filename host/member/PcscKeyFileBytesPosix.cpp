#include "member/PcscKeyFileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "member/PcscKeyFileUnit.h"

namespace {

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> ReadKeyFileBytes(const std::string& fileName) {
  // Non-blocking, so that a FIFO in its place cannot hold the call; checked on the open file.
  const TFileDescriptor file(open(fileName.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) {
    const int error = errno;
    // Only a name that is not there at all means the factory key: a link to nothing is a key
    // file someone meant to give, and refusing it says so instead of using the factory key.
    struct stat link {};
    if (error == ENOENT && lstat(fileName.c_str(), &link) != 0) return std::nullopt;
    throw EMemberKeyError(fileName + " cannot be opened: " + std::strerror(error));
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) throw EMemberKeyError(fileName + " cannot be read: " + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) throw EMemberKeyError(fileName + " is not a regular file");
  if ((status.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    throw EMemberKeyError(fileName + " may be used by other users (permissions " + mode +
                          "); it is refused until only its owner may read it (chmod 600)");
  }
  if (status.st_size > static_cast<off_t>(MaxKeyFileSize)) throw EMemberKeyError(fileName + " is not a key file");

  char buffer[MaxKeyFileSize];
  const ssize_t size = read(file.Get(), buffer, sizeof buffer);
  if (size < 0) throw EMemberKeyError(fileName + " cannot be read: " + std::strerror(errno));
  return std::string(buffer, static_cast<std::size_t>(size));
}
