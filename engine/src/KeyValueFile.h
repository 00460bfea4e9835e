#pragma once
// The behaviour files' format: UTF-8 text, one "Key=Value" a line. Blank lines and lines
// starting with '#' are skipped; a UTF-8 byte order mark and CR LF line ends are accepted;
// spaces and tabs around key and value are dropped.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using TKeyValues = std::map<std::string, std::string>;

// Larger files are not what a person writes by hand: they count as missing.
inline constexpr std::size_t MaxBehaviourFileSize = 64 * 1024;

// The file's pairs; none when the file does not exist, is not a regular file (a FIFO, a link to
// a device) or holds more than MaxBehaviourFileSize bytes. Throws std::runtime_error for a line
// without '=', an empty key, a key given twice, or a file that exists but cannot be read.
std::optional<TKeyValues> ReadKeyValueFile(const std::filesystem::path& file);
