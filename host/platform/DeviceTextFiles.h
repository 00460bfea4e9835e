#pragma once
// The small UTF-8 files that drive a virtual device beside the program: "Key=Value" files that
// a person or the device writes (read by common/KeyValueFile.h), lists of lines, and journals of
// tab-separated fields.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/KeyValueFile.h"

using TKeyValueList = std::vector<std::pair<std::string, std::string>>;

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
// One field as AppendJournalLine writes it.
std::string JournalField(std::string_view text);
