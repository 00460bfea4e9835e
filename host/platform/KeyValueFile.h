#pragma once
// The small UTF-8 files that drive a virtual device beside the program: "Key=Value" files that
// a person or the device writes, lists of lines, and journals of tab-separated fields.
#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A file that exists but cannot be read, a malformed line, or a file that cannot be written.
class EKeyValueFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Larger files are not what a person writes by hand: they count as missing.
inline constexpr std::size_t MaxSmallFileSize = 64 * 1024;

using TKeyValues = std::map<std::string, std::string>;
using TKeyValueList = std::vector<std::pair<std::string, std::string>>;

// The file's bytes; none when it is missing, is not a regular file or holds more than
// MaxSmallFileSize bytes. Throws EKeyValueFileError when it exists but cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& fileName);

// One "Key=Value" a line. Blank lines and lines starting with '#' are skipped; a UTF-8 byte
// order mark and CR LF line ends are accepted; blanks and tabs around key and value are dropped.
// None when the file counts as missing (see ReadSmallFile). Throws EKeyValueFileError for a line
// without '=', an empty key, a key given twice, or a file that cannot be read.
std::optional<TKeyValues> ReadKeyValueFile(const std::string& fileName);

// The file's lines with blanks and tabs around them dropped, blank lines and lines starting with
// '#' skipped; empty when the file counts as missing. Throws EKeyValueFileError when it cannot
// be read.
std::vector<std::string> ReadLineListFile(const std::string& fileName);

// Writes the pairs in their order as "Key=Value" lines ended by "\n", the whole file at once: a
// temporary file beside it, flushed to disk, then renamed over it. Throws std::invalid_argument
// for a key or value that cannot stand on one line (a line break, '=' in the key, an empty key
// or one starting with '#'), and EKeyValueFileError when the file cannot be written; the file
// then holds what it held.
void WriteKeyValueFile(const std::string& fileName, const TKeyValueList& pairs);

// Appends one line: the fields joined by tabs, then "\n"; the file is opened, appended to and
// closed, and made when missing. A tab, CR, LF or backslash inside a field is written as \t,
// \r, \n or \\, so that every line keeps its fields apart. False when the line was not appended.
bool AppendJournalLine(const std::string& fileName, const std::vector<std::string>& fields);
