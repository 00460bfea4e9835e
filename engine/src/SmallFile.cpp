/*
 * Opens the file before checking its type and size, so the checks apply to the very file that is
 * read. While text holds a value the file still qualifies; resetting it ends the loop and becomes
 * the empty result.
 */
#include "SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

std::runtime_error ReadError(const std::filesystem::path& file) {
  return std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t maxSize) {
  // Non-blocking, so that opening a FIFO in the file's place does not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw ReadError(file);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Built before close, which may overwrite the errno that the message needs.
    const std::runtime_error failure = ReadError(file);
    ::close(fd);
    throw failure;
  }
  std::optional<std::string> text;
  // An empty regular file passes too and gives an empty string, not nullopt.
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= maxSize) text.emplace();
  char buffer[8192];
  while (text) {
    const ssize_t received = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came, so it is tried again.
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) {
      const std::runtime_error failure = ReadError(file);
      ::close(fd);
      throw failure;
    }
    if (received == 0) break;
    text->append(buffer, static_cast<std::size_t>(received));
    // The file grew while being read.
    if (text->size() > maxSize) text.reset();
  }
  ::close(fd);
  return text;
}
