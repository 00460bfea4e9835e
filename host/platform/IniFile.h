#pragma once
// A Windows INI file in the ANSI code page: section and key names match without regard to
// case; values are read as Windows reads them. Writing replaces a key where it stands, adds a
// missing key at the end of its section (or a missing section at the end of the file) and
// keeps every other line and comment as it was.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// "Unable to write to <file's full path>".
class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // Reads the file when it exists; a missing or unreadable file reads as empty (and
  // UpdateFile then refuses to overwrite the unreadable one).
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Decimal (optionally signed, leading blanks allowed) or hexadecimal with 0x, 0X or $;
  // an empty or malformed value gives the fallback.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  // Read as an integer: non-zero is true; an empty or malformed value gives the fallback.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Changes the text in memory; UpdateFile writes it. Throws std::invalid_argument for a
  // section, key or value that cannot stand on one line (a line break, "]" in a section
  // name, "=" in a key, a key that is empty or starts with ";" or "[").
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Writes the whole file at once (a temporary file in the same folder, then a rename that
  // keeps the file's mode), so a failure never leaves a half-written file. Throws
  // EIniFileError on any failure; the file then keeps what it held.
  void UpdateFile() const;

 private:
  // The header line of a section and the index one past its last line; both are the number
  // of lines when the section is missing.
  struct TSectionRange {
    std::size_t Header;
    std::size_t End;
  };
  TSectionRange FindSection(std::string_view section) const;
  std::optional<std::size_t> FindKey(const TSectionRange& range, std::string_view key) const;

  std::string fileName_;
  // The file's lines without their line ends.
  std::vector<std::string> lines_;
  // The file exists but could not be read: writing it would lose what it holds.
  bool unreadable_ = false;
};
