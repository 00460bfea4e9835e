/*
 * Opens the file in append mode, writes through WriteAll and reports success only when both the
 * write and the close succeed.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/WriteAll.h"

bool AppendToFile(const std::string& fileName, std::string_view bytes) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  return written && closed;
}
