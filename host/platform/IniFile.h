#pragma once
// A Windows INI file in the ANSI code page: section and key names match without regard to
// case; values are read as Windows reads them. Writing replaces a key where it stands, adds a
// missing key at the end of its section (or a missing section at the end of the file) and
// keeps every other line and comment as it was.
#include <cstdint>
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
  // Reads the file when it exists; a missing or unreadable file reads as empty.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Decimal (optionally signed, leading blanks allowed) or hexadecimal with 0x, 0X or $;
  // an empty or malformed value gives the fallback.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
  // Read as an integer: non-zero is true; an empty or malformed value gives the fallback.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Changes the text in memory; UpdateFile writes it.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Writes the whole file at once (a temporary file in the same folder, then a rename that
  // keeps the file's mode), so a failure never leaves a half-written file. Throws
  // EIniFileError on any failure; the file then keeps what it held.
  void UpdateFile() const;

 private:
  std::string fileName_;
  std::vector<std::string> lines_;
};
