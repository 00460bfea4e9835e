#include "KeyValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace {

std::runtime_error ReadError(const std::filesystem::path& file) {
  return std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
}

// The file's bytes; none when it is missing, no regular file or too large (see the header).
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  // Non-blocking, so that opening a FIFO in the file's place does not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw ReadError(file);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const std::runtime_error failure = ReadError(file);
    ::close(fd);
    throw failure;
  }
  std::optional<std::string> text;
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= MaxBehaviourFileSize) text.emplace();
  char buffer[8192];
  while (text) {
    const ssize_t received = ::read(fd, buffer, sizeof buffer);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) {
      const std::runtime_error failure = ReadError(file);
      ::close(fd);
      throw failure;
    }
    if (received == 0) break;
    text->append(buffer, static_cast<std::size_t>(received));
    // The file grew while being read.
    if (text->size() > MaxBehaviourFileSize) text.reset();
  }
  ::close(fd);
  return text;
}

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

void AddLine(std::string_view line, TKeyValues& pairs) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (Trim(line).empty() || Trim(line).front() == '#') return;
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) throw std::runtime_error("line without '=': " + std::string(line));
  const std::string key(Trim(line.substr(0, equals)));
  if (key.empty()) throw std::runtime_error("line without a key: " + std::string(line));
  if (!pairs.emplace(key, Trim(line.substr(equals + 1))).second)
    throw std::runtime_error("key given twice: " + key);
}

}  // namespace

std::optional<TKeyValues> ReadKeyValueFile(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadSmallFile(file);
  if (!text) return std::nullopt;

  std::string_view rest(*text);
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (rest.starts_with(byteOrderMark)) rest.remove_prefix(byteOrderMark.size());
  TKeyValues pairs;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    AddLine(rest.substr(0, end), pairs);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return pairs;
}
