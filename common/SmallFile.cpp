#include <cerrno>
#include <cstring>

#include "common/KeyValueFile.h"
#include "common/WholeFileRead.h"

namespace {

EKeyValueFileError ReadError(const std::filesystem::path& file) {
  return EKeyValueFileError("Cannot read " + file.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  std::string text;
  if (ReadWholeFile(file, text, MaxSmallFileSize)) return text;
  // Missing, no regular file or too large: none of them is a file a person wrote by hand.
  if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR || errno == EFBIG) return std::nullopt;
  throw ReadError(file);
}
