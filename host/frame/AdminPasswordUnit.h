#pragma once
// The administrator password's stored form: a libsodium Argon2id hash string (its salt and
// parameters inside), or, as found in an older Option.ini or as the default, plain text.
// The password is never written to the log.
#include <string>
#include <string_view>

// The typed text without the bytes of value 0x20 or below at either end.
std::string TrimPassword(std::string_view typed);

// True for a well-formed Argon2id hash string as MakeStoredPassword writes it; anything else
// is a password in plain text.
bool IsHashedPassword(std::string_view stored);

// The hashed stored form of a new password, with a fresh random salt. Throws
// std::runtime_error when the hash cannot be made (out of memory).
std::string MakeStoredPassword(std::string_view plain);

// typed: the already trimmed entry. A hashed stored form is checked by hashing typed with the
// stored salt and parameters; a plain stored form must equal typed byte for byte.
bool VerifyPassword(std::string_view typed, std::string_view stored);

// The password in effect while Option.ini has no Password key: a setting of the deployment,
// in the ANSI code page.
const std::string& DefaultAdminPassword();
