/*
 * Reads a regular file through the C++ library and sets errno itself to tell the caller why it
 * failed. After a failure partway, text keeps the bytes already appended.
 */
#include "common/WholeFileRead.h"

#include <cerrno>
#include <fstream>
#include <system_error>

bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::size_t limit) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  // A status that could not be determined also counts as not existing.
  if (!std::filesystem::exists(status)) {
    errno = ENOENT;
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    errno = EISDIR;
    return false;
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    errno = EACCES;
    return false;
  }
  const std::size_t start = text.size();
  char buffer[8192];
  // The last, short block sets the stream's fail state, so the loop goes by the bytes received.
  while (stream.read(buffer, sizeof buffer).gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(stream.gcount()));
    if (text.size() - start > limit) {
      errno = EFBIG;
      return false;
    }
  }
  if (stream.bad()) {
    errno = EIO;
    return false;
  }
  return true;
}
