#include <fstream>
#include <system_error>

#include "common/KeyValueFile.h"

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) return std::nullopt;
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw EKeyValueFileError("Cannot read " + file.string());
  std::string text;
  char buffer[8192];
  // Read one byte past the limit at most, so that a file that grew is still refused.
  while (text.size() <= MaxSmallFileSize && stream.read(buffer, sizeof buffer).gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(stream.gcount()));
  if (stream.bad()) throw EKeyValueFileError("Cannot read " + file.string());
  if (text.size() > MaxSmallFileSize) return std::nullopt;
  return text;
}
