#pragma once
// Appending to a file that others may write at the same time.
#include <string>
#include <string_view>

// Appends bytes at the file's end, creating the file when missing, in one system write where
// the system allows, so that what one caller appends never interleaves with another's; a short
// write goes on with the rest. Returns false on any failure (the file is closed either way).
bool AppendToFile(const std::string& fileName, std::string_view bytes);
