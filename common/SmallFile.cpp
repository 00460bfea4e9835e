#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/KeyValueFile.h"

namespace {

EKeyValueFileError ReadError(const std::filesystem::path& file) {
  return EKeyValueFileError("Cannot read " + file.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  // Non-blocking, so that opening a FIFO that someone put in the file's place does not wait.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw ReadError(file);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const EKeyValueFileError failure = ReadError(file);
    ::close(fd);
    throw failure;
  }
  std::optional<std::string> text;
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= MaxSmallFileSize) text.emplace();
  char buffer[8192];
  while (text) {
    const ssize_t received = ::read(fd, buffer, sizeof buffer);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) {
      const EKeyValueFileError failure = ReadError(file);
      ::close(fd);
      throw failure;
    }
    if (received == 0) break;
    text->append(buffer, static_cast<std::size_t>(received));
    // The file grew while being read.
    if (text->size() > MaxSmallFileSize) text.reset();
  }
  ::close(fd);
  return text;
}
