/*
 * Turns the key file's text into six key bytes. Without a file the result is the factory key with
 * FromFile false; a file with any other content than twelve hexadecimal digits throws, so a bad
 * file never falls back to the factory key.
 */
#include "member/PcscKeyFileUnit.h"

#include <cctype>
#include <optional>

#include "member/PcscKeyFileBytes.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TMemberKey ReadMemberKey(const std::string& folder) {
  const std::string fileName = folder + MemberKeyFileName;
  const std::optional<std::string> bytes = ReadKeyFileBytes(fileName);
  if (!bytes) return {};
  std::string digits;
  // White space between the digits is dropped too.
  for (const char c : *bytes)
    if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
  TMemberKey key{{}, true};
  // Checking the length first keeps the indexing below in range.
  bool valid = digits.size() == 2 * key.Key.size();
  for (std::size_t i = 0; valid && i < key.Key.size(); ++i) {
    const int high = HexDigit(digits[2 * i]);
    const int low = HexDigit(digits[2 * i + 1]);
    valid = high >= 0 && low >= 0;
    if (valid) key.Key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  if (!valid) throw EMemberKeyError(fileName + " does not hold a key of twelve hexadecimal digits");
  return key;
}
