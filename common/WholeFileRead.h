#pragma once
// Reading a whole regular file. Opening never waits: a FIFO or device put in the file's place is
// refused, not waited on (Linux; Windows reads through the C++ library).
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

// Appends the file's bytes to text. False, with errno set, when it cannot be opened or read
// (ENOENT or ENOTDIR: it is missing), is no regular file (EISDIR) or holds more than limit
// bytes, also when it grew past them while being read (EFBIG).
bool ReadWholeFile(const std::filesystem::path& file, std::string& text,
                   std::size_t limit = std::numeric_limits<std::size_t>::max());
