#pragma once
// The member key file's bytes as the system keeps them: a key file is a secret, so only a file of
// this user's alone is read.
#include <cstddef>
#include <optional>
#include <string>

// Twelve digits and a little room for blanks and line ends; anything larger is not a key file.
inline constexpr std::size_t MaxKeyFileSize = 64;

// The file's bytes; none when there is no file at all (the factory key). Throws EMemberKeyError
// for a file that is not a key file of this user's alone or cannot be read.
std::optional<std::string> ReadKeyFileBytes(const std::string& fileName);
