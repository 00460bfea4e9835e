/*
 * Reads small text files and parses them line by line, and writes key and value pairs back in the
 * same form. ReadSmallFile brings the whole file into memory under the size limit, and both
 * parsing readers pass its text through ForEachLine, which drops blank and comment lines before
 * their own code sees them. Writing builds the full content first, so a bad pair throws before the
 * file is touched.
 */
#include "platform/KeyValueFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/AppendFile.h"
#include "platform/WholeFile.h"

namespace {

// The result is a view into the text given and lives no longer than it. For "  a b " the first
// kept index is 2 and the last is 4, giving 4 - 2 + 1 = 3 characters, "a b".
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads errno, so it must run before any call that may change it.
EKeyValueFileError FileError(const char* what, const std::string& fileName) {
  return EKeyValueFileError(std::string(what) + " " + fileName + ": " + std::strerror(errno));
}

// Calls visit for every line that is neither blank nor a '#' comment, without its line end.
template <typename TVisit>
void ForEachLine(std::string_view text, TVisit visit) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a last line end the rest must become empty here: npos + 1 wraps to 0, and substr(0)
    // would give the same text for ever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (Trim(line).empty() || Trim(line).starts_with('#')) continue;
    visit(line);
  }
}

void AppendEscaped(std::string& line, std::string_view field) {
  for (const char c : field) {
    switch (c) {
      case '\t': line += "\\t"; break;
      case '\r': line += "\\r"; break;
      case '\n': line += "\\n"; break;
      // Doubling the backslash keeps a literal \t in a field distinct from an escaped tab.
      case '\\': line += "\\\\"; break;
      default: line += c;
    }
  }
}

}  // namespace

std::optional<std::string> ReadSmallFile(const std::string& fileName) {
  // Non-blocking, so that opening a FIFO that someone put in the file's place does not wait.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw FileError("Cannot read", fileName);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // The exception is built before close, which may overwrite errno.
    const EKeyValueFileError failure = FileError("Cannot read", fileName);
    ::close(fd);
    throw failure;
  }
  // The limit itself is allowed: 65536 bytes pass, 65537 count as missing.
  if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > MaxSmallFileSize) {
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  while (true) {
    const ssize_t received = ::read(fd, buffer, sizeof buffer);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0) {
      const EKeyValueFileError failure = FileError("Cannot read", fileName);
      ::close(fd);
      throw failure;
    }
    if (received == 0) break;
    text.append(buffer, static_cast<std::size_t>(received));
    // The file grew while being read.
    if (text.size() > MaxSmallFileSize) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

std::optional<TKeyValues> ReadKeyValueFile(const std::string& fileName) {
  const auto text = ReadSmallFile(fileName);
  if (!text) return std::nullopt;
  TKeyValues pairs;
  ForEachLine(*text, [&](std::string_view line) {
    // The first '=' splits the line, so the value may hold more of them: "a=b=c" gives key "a" and
    // value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
      throw EKeyValueFileError(fileName + ": a line without '=': " + std::string(line));
    const std::string key(Trim(line.substr(0, equals)));
    if (key.empty()) throw EKeyValueFileError(fileName + ": a line without a key: " + std::string(line));
    // emplace leaves an existing key alone and reports false, which is how a repeat is found.
    if (!pairs.emplace(key, Trim(line.substr(equals + 1))).second)
      throw EKeyValueFileError(fileName + ": the key " + key + " is given twice");
  });
  return pairs;
}

std::vector<std::string> ReadLineListFile(const std::string& fileName) {
  std::vector<std::string> lines;
  if (const auto text = ReadSmallFile(fileName))
    ForEachLine(*text, [&](std::string_view line) { lines.emplace_back(Trim(line)); });
  return lines;
}

void WriteKeyValueFile(const std::string& fileName, const TKeyValueList& pairs) {
  std::string content;
  for (const auto& [key, value] : pairs) {
    // Checked trimmed because the reader trims too: " #x" would be written but skipped as a
    // comment when read.
    const std::string_view trimmedKey = Trim(key);
    if (trimmedKey.empty() || trimmedKey.starts_with('#') || key.find_first_of("=\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("A key or value that cannot stand on one line: " + key);
    content.append(key).append("=").append(value).append("\n");
  }
  if (!ReplaceFileWhole(fileName, content, 0666, false)) throw FileError("Cannot write", fileName);
}

bool AppendJournalLine(const std::string& fileName, const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The first field gets no tab before it; an empty list gives a bare "\n".
    if (i > 0) line += '\t';
    AppendEscaped(line, fields[i]);
  }
  line += '\n';
  return AppendToFile(fileName, line);
}
