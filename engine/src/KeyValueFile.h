#pragma once
// The behaviour files' format: UTF-8 text, one "Key=Value" a line. Blank lines and lines
// starting with '#' are skipped; a UTF-8 byte order mark and CR LF line ends are accepted;
// spaces and tabs around key and value are dropped.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using TKeyValues = std::map<std::string, std::string>;

// The file's pairs; none when the file does not exist. Throws std::runtime_error for a line without
// '=', an empty key, a key given twice, or a file that exists but cannot be read.
std::optional<TKeyValues> ReadKeyValueFile(const std::filesystem::path& file);
