/*
 * Reads line lists, replaces whole key-value files and appends journal records. A key-value file's
 * text is built completely before anything is written, so a bad pair throws with the file
 * untouched. Journal fields are escaped before they are joined, which leaves raw tabs and newlines
 * as separators only.
 */
#include "platform/DeviceTextFiles.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "common/TrimBlanks.h"
#include "platform/AppendFile.h"
#include "platform/WholeFile.h"

std::string JournalField(std::string_view text) {
  std::string field;
  for (const char c : text) {
    switch (c) {
      case '\t': field += "\\t"; break;
      case '\r': field += "\\r"; break;
      case '\n': field += "\\n"; break;
      // Without this, a field holding a backslash followed by t would look the same as an escaped
      // tab.
      case '\\': field += "\\\\"; break;
      default: field += c;
    }
  }
  return field;
}

std::vector<std::string> ReadLineListFile(const std::string& fileName) {
  std::vector<std::string> lines;
  if (const auto text = ReadSmallFile(fileName))
    for (const std::string_view line : ContentLines(*text)) lines.emplace_back(TrimBlanks(line));
  return lines;
}

void WriteKeyValueFile(const std::string& fileName, const TKeyValueList& pairs) {
  std::string content;
  for (const auto& [key, value] : pairs) {
    const std::string_view trimmedKey = TrimBlanks(key);
    // Only the key is barred from holding '=': the value a=b is accepted, the key a=b is not.
    if (trimmedKey.empty() || trimmedKey.starts_with('#') || key.find_first_of("=\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("A key or value that cannot stand on one line: " + key);
    content.append(key).append("=").append(value).append("\n");
  }
  if (!ReplaceFileWhole(fileName, content))
    throw EKeyValueFileError("Cannot write " + fileName + ": " + std::strerror(errno));
}

bool AppendJournalLine(const std::string& fileName, const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += JournalField(fields[i]);
  }
  line += '\n';
  return AppendToFile(fileName, line);
}
