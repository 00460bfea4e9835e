#pragma once
// Key A of the member sectors: the file member.key in the program folder, twelve hexadecimal
// digits (blanks and a line end around them allowed), or the factory key FFFFFFFFFFFF when
// there is no such name (a symbolic link to nothing is refused like a malformed file). Like ssh with a private key, a key file that the group or other users
// may read or write is refused. The key is a secret: no message here holds the file's contents.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

using TMifareKey = std::array<uint8_t, 6>;

inline constexpr TMifareKey FactoryKey = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr const char* MemberKeyFileName = "member.key";

class EMemberKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TMemberKey {
  TMifareKey Key = FactoryKey;
  bool FromFile = false;
};

// folder: the program folder with its trailing separator. Throws EMemberKeyError when the file
// is there but unsafe, unreadable or not a key.
TMemberKey ReadMemberKey(const std::string& folder);
