#pragma once
// The small UTF-8 "Key=Value" files that a person writes by hand beside a program: the virtual
// reader's card and document, the virtual devices' files. Read whole, within a size limit.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A file that exists but cannot be read, a malformed line, or a file that cannot be written.
class EKeyValueFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Larger files are not what a person writes by hand: they count as missing.
inline constexpr std::size_t MaxSmallFileSize = 64 * 1024;

using TKeyValues = std::map<std::string, std::string>;

// The file's bytes; none when it is missing, is not a regular file (a FIFO, a device, a folder)
// or holds more than MaxSmallFileSize bytes. Throws EKeyValueFileError when it exists but cannot
// be read. Opening never waits on something that is no file.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file);

// The lines of text that are neither blank nor start with '#' (after blanks), without their line
// ends (LF or CR LF); a UTF-8 byte order mark at the start is skipped.
std::vector<std::string_view> ContentLines(std::string_view text);

// One "Key=Value" a content line (see ContentLines); blanks and tabs around key and value are
// dropped, an '=' in the value is kept. Throws EKeyValueFileError, naming source, for a line
// without '=', an empty key or a key given twice.
TKeyValues ParseKeyValueText(std::string_view text, const std::string& source);

// The file's pairs (see ParseKeyValueText); none when the file counts as missing (see
// ReadSmallFile). Throws EKeyValueFileError for a malformed line or a file that cannot be read.
std::optional<TKeyValues> ReadKeyValueFile(const std::filesystem::path& file);
