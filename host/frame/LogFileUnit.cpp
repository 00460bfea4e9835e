#include "frame/LogFileUnit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Appends the whole entry to the file, creating it when missing. One write() call normally
// takes the whole entry, so entries never interleave with those of another writer; a short
// write (disk nearly full) goes on with the rest. Returns quietly on any failure.
void AppendToFile(const std::string& fileName, const std::string& entry) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::string_view rest = entry;
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  ::close(fd);
}

}  // namespace

TLogFile::TLogFile(std::string fileName, TClock clock)
    : fileName_(std::move(fileName)), clock_(std::move(clock)) {}

void TLogFile::WriteLog(std::string_view message) noexcept {
  try {
    const std::lock_guard<std::mutex> hold(lock_);
    std::string entry = FormatDateTime("yyyy-mm-dd hh:nn:ss ", clock_());
    entry.append(message);
    entry.append("\r\n");
    AppendToFile(fileName_, entry);
  } catch (...) {
    // The log never fails towards its caller: the entry is lost.
  }
}
