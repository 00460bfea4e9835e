#include "platform/IniFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <filesystem>

#include "common/AsciiCase.h"
#include "common/Gb18030Bytes.h"
#include "common/WholeFileRead.h"
#include "common/TrimBlanks.h"
#include "platform/WholeFile.h"

namespace {

// Whether target is missing, or a regular file its user may write.
bool MayReplace(const std::string& target) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE)) == 0;
#else
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0) return errno == ENOENT;
  return S_ISREG(existing.st_mode) && (existing.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0;
#endif
}

// Names compare without regard to ASCII case. The second byte of a double-byte character is
// compared as it stands, so that two different Chinese names never match.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (IsGbkLeadByte(a[i]) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
      return false;
    }
  }
  return true;
}

bool IsComment(std::string_view line) { return TrimBlanks(line).starts_with(';'); }

// The name of a section header line "[name]", or nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = TrimBlanks(line);
  if (!text.starts_with('[')) return std::nullopt;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimBlanks(text.substr(1, close - 1));
}

struct TKeyLine {
  std::string_view Key;
  std::string_view Value;
};

// The key and value of a "key=value" line, or nothing for comments, headers and other lines.
std::optional<TKeyLine> KeyLine(std::string_view line) {
  if (IsComment(line) || SectionName(line)) return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = TrimBlanks(line.substr(0, equals));
  if (key.empty()) return std::nullopt;
  return TKeyLine{key, TrimBlanks(line.substr(equals + 1))};
}

// Decimal, optionally signed, or hexadecimal with a 0x, 0X or $ prefix; nothing when
// malformed or outside the 32-bit range.
std::optional<int32_t> ParseInteger(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (text.starts_with('-') || text.starts_with('+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t magnitude = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// A name or value that would break the line structure of the file.
bool BreaksLine(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  std::string text;
  if (!ReadWholeFile(fileName_, text)) {
    // A file that exists but cannot be read must not be overwritten with our few keys.
    unreadable_ = errno != ENOENT && errno != ENOTDIR;
    return;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines_.emplace_back(line);
    start = end + 1;
  }
}

TIniFile::TSectionRange TIniFile::FindSection(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i]);
    if (!name || !SameName(*name, TrimBlanks(section))) continue;
    std::size_t end = i + 1;
    while (end < lines_.size() && !SectionName(lines_[end])) ++end;
    return {i, end};
  }
  return {lines_.size(), lines_.size()};
}

std::optional<std::size_t> TIniFile::FindKey(const TSectionRange& range, std::string_view key) const {
  for (std::size_t i = range.Header + 1; i < range.End; ++i) {
    const auto keyLine = KeyLine(lines_[i]);
    if (keyLine && SameName(keyLine->Key, TrimBlanks(key))) return i;
  }
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  const TSectionRange range = FindSection(section);
  if (range.Header == lines_.size()) return std::string(fallback);
  const auto index = FindKey(range, key);
  if (!index) return std::string(fallback);
  return std::string(KeyLine(lines_[*index])->Value);
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
  return ParseInteger(ReadString(section, key, "")).value_or(fallback);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (BreaksLine(section) || section.find(']') != std::string_view::npos || BreaksLine(key) ||
      key.find('=') != std::string_view::npos || TrimBlanks(key).empty() || TrimBlanks(key).starts_with(';') ||
      TrimBlanks(key).starts_with('[') || BreaksLine(value))
    throw std::invalid_argument("Invalid INI entry: section, key or value cannot be written as one line");
  // Blanks around a name are no part of it, as the reader sees the file.
  std::string line = std::string(TrimBlanks(key)) + "=" + std::string(value);
  const TSectionRange range = FindSection(section);
  if (range.Header == lines_.size()) {
    if (!lines_.empty() && !TrimBlanks(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(TrimBlanks(section)) + "]");
    lines_.push_back(std::move(line));
    return;
  }
  if (const auto index = FindKey(range, key)) {
    lines_[*index] = std::move(line);
    return;
  }
  // After the section's last line that is not blank, so blank lines still part it from the next.
  std::size_t insertAt = range.End;
  while (insertAt > range.Header + 1 && TrimBlanks(lines_[insertAt - 1]).empty()) --insertAt;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::UpdateFile() const {
  const EIniFileError failure("Unable to write to " + fileName_);
  if (unreadable_) throw failure;

  // Write through a symbolic link to the file it names, so the link stays.
  std::error_code error;
  std::string target = fileName_;
  if (std::filesystem::is_symlink(fileName_, error)) {
    target = std::filesystem::weakly_canonical(fileName_, error).string();
    if (error) throw failure;
  }

  // A file the user made read-only stays as it is, even where the folder would allow a rename.
  if (!MayReplace(target)) throw failure;

  std::string content;
  for (const std::string& line : lines_) content += line + "\r\n";

  if (!ReplaceFileWhole(target, content)) throw failure;
}
