#pragma once
// Where and how a member record lies on a MIFARE Classic card. Each channel's record is kept
// twice, each copy in two sectors of its own (six data blocks, 96 bytes), so that a write only
// ever touches the older copy: a card pulled in the middle of a write leaves a copy that fails
// its checksum and the other copy still holds the record as it was.
//
// A copy, byte by byte:
//   0-1    "ZM"
//   2      layout version, 1
//   3      sequence number; the newer of two valid copies is the one 1 to 127 steps ahead (mod 256)
//   4-7    score, signed 32-bit, big-endian
//   8-91   card number, password, expiry date and guest name (GB18030): each a length byte and its
//          bytes, then zeros
//   92-95  CRC-32 (IEEE) of bytes 0-91, big-endian
// Sector 0 (block 0 and the card's directory) and the sector trailers are never written.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

struct TMemberRecord {
  std::string CardNo;
  std::string Password;
  std::string ExpireDate;
  std::string GuestName;
  int32_t Score = 0;

  bool operator==(const TMemberRecord&) const = default;
};

struct TMemberCopy {
  uint8_t Sequence = 0;
  TMemberRecord Record;
};

inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t CopySize = 96;
// The room the four texts share, with their length bytes.
inline constexpr std::size_t MaxTextBytes = 84;

// The two sectors of each of the two copies of a channel's record; none for a channel that has
// no record on the card (only -1, the hotel member card, and 11, the alliance card, have one).
using TCopySectors = std::array<int, 2>;
std::optional<std::array<TCopySectors, 2>> RecordSectors(int32_t channel);
// The data blocks of one copy, in the order its bytes fill them.
std::vector<int> CopyBlocks(const TCopySectors& sectors);

// None when the texts do not fit.
std::optional<TBytes> EncodeCopy(const TMemberRecord& record, uint8_t sequence);
// None for anything that is not a whole copy with a matching checksum.
std::optional<TMemberCopy> DecodeCopy(const TBytes& bytes);
// Index of the newer valid copy; none when neither is valid.
std::optional<int> NewestCopy(const std::array<std::optional<TMemberCopy>, 2>& copies);

// What a write puts on the card: the copy to overwrite and its new bytes.
struct TCopyWrite {
  int Copy = 0;
  TBytes Bytes;
  TMemberRecord Record;
};
// The write of a card number and three texts over the copies read from the card: an empty text
// keeps the card's own, the score is kept (0 on a card with no valid record), and the older or
// broken copy is the one overwritten. None when the record would not fit.
std::optional<TCopyWrite> PlanWrite(const std::array<std::optional<TMemberCopy>, 2>& copies, const std::string& cardNo,
                                    const std::string& password, const std::string& expireDate,
                                    const std::string& guestName);

uint32_t Crc32(const uint8_t* data, std::size_t size);
