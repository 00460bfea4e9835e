#pragma once
// Reads one of the engine's behaviour files whole, within a size limit. What differs by system
// is how a file is opened without waiting on something that is no file.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

// The file's bytes; none when it is missing, is not a regular file (a FIFO, a device, a folder)
// or holds more than maxSize bytes. Throws std::runtime_error when it exists but cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::size_t maxSize);
