/*
 * Turns a member record into the 96 bytes of one copy and back, and decides which copy a write
 * replaces. PlanWrite picks the newest of the decoded copies, merges the new texts into its record
 * and encodes the result for the other copy. Nothing here touches a card: the caller reads and
 * writes the blocks that CopyBlocks names.
 */
#include "member/PcscCardLayoutUnit.h"

#include <boost/crc.hpp>

namespace {

constexpr uint8_t LayoutVersion = 1;
constexpr std::size_t TextsAt = 8;
constexpr std::size_t CrcAt = CopySize - 4;
// 8 + 84 = 92 = 96 - 4: the texts end exactly where the checksum starts.
static_assert(TextsAt + MaxTextBytes == CrcAt);

void PutUint32(TBytes& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t GetUint32(const TBytes& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | bytes[at + i];
  return value;
}

}  // namespace

std::optional<std::array<TCopySectors, 2>> RecordSectors(int32_t channel) {
  if (channel == -1) return std::array<TCopySectors, 2>{{{1, 2}, {3, 4}}};
  if (channel == 11) return std::array<TCopySectors, 2>{{{5, 6}, {7, 8}}};
  return std::nullopt;
}

// Sectors 1 and 2 give blocks 4, 5, 6, 8, 9, 10; the trailers 7 and 11 are left out.
std::vector<int> CopyBlocks(const TCopySectors& sectors) {
  std::vector<int> blocks;
  // Sectors below 32 have four blocks, the last of them the trailer.
  for (const int sector : sectors)
    for (int block = 0; block < 3; ++block) blocks.push_back(sector * 4 + block);
  return blocks;
}

std::optional<TBytes> EncodeCopy(const TMemberRecord& record, uint8_t sequence) {
  TBytes bytes(CopySize, 0);
  bytes[0] = 'Z';
  bytes[1] = 'M';
  bytes[2] = LayoutVersion;
  bytes[3] = sequence;
  PutUint32(bytes, 4, static_cast<uint32_t>(record.Score));
  std::size_t at = TextsAt;
  for (const std::string* text : {&record.CardNo, &record.Password, &record.ExpireDate, &record.GuestName}) {
    // Length byte and text must end at or before byte 92, so the four texts together have 80
    // bytes.
    if (text->size() > 255 || at + 1 + text->size() > CrcAt) return std::nullopt;
    bytes[at++] = static_cast<uint8_t>(text->size());
    for (const char byte : *text) bytes[at++] = static_cast<uint8_t>(byte);
  }
  PutUint32(bytes, CrcAt, Crc32(bytes.data(), CrcAt));
  return bytes;
}

std::optional<TMemberCopy> DecodeCopy(const TBytes& bytes) {
  // The size is tested first, because every later test indexes into the bytes.
  if (bytes.size() != CopySize || bytes[0] != 'Z' || bytes[1] != 'M' || bytes[2] != LayoutVersion ||
      GetUint32(bytes, CrcAt) != Crc32(bytes.data(), CrcAt))
    return std::nullopt;
  TMemberCopy copy;
  copy.Sequence = bytes[3];
  copy.Record.Score = static_cast<int32_t>(GetUint32(bytes, 4));
  std::size_t at = TextsAt;
  for (std::string* text : {&copy.Record.CardNo, &copy.Record.Password, &copy.Record.ExpireDate,
                            &copy.Record.GuestName}) {
    const std::size_t length = bytes[at++];
    // If a text ends at byte 92, the next length is taken from the checksum's first byte; at is
    // then 93 and the copy is refused here.
    if (at + length > CrcAt) return std::nullopt;
    text->assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return copy;
}

std::optional<int> NewestCopy(const std::array<std::optional<TMemberCopy>, 2>& copies) {
  if (!copies[0] && !copies[1]) return std::nullopt;
  if (!copies[0]) return 1;
  if (!copies[1]) return 0;
  // The subtraction wraps at 256: 255 in copy 0 and 0 in copy 1 give 1, so copy 1 is newer. Equal
  // numbers or a distance of 128 or more choose copy 0.
  const auto ahead = static_cast<uint8_t>(copies[1]->Sequence - copies[0]->Sequence);
  return ahead >= 1 && ahead <= 127 ? 1 : 0;
}

std::optional<TCopyWrite> PlanWrite(const std::array<std::optional<TMemberCopy>, 2>& copies, const std::string& cardNo,
                                    const std::string& password, const std::string& expireDate,
                                    const std::string& guestName) {
  const std::optional<int> newest = NewestCopy(copies);
  TCopyWrite write;
  // With no valid copy the write goes to copy 0 with sequence 1 and score 0.
  uint8_t sequence = 1;
  if (newest) {
    write.Record = copies[*newest]->Record;
    sequence = static_cast<uint8_t>(copies[*newest]->Sequence + 1);
    write.Copy = 1 - *newest;
  }
  write.Record.CardNo = cardNo;
  // An empty text keeps the old one, so a write cannot blank a stored password, date or name.
  if (!password.empty()) write.Record.Password = password;
  if (!expireDate.empty()) write.Record.ExpireDate = expireDate;
  if (!guestName.empty()) write.Record.GuestName = guestName;
  std::optional<TBytes> bytes = EncodeCopy(write.Record, sequence);
  if (!bytes) return std::nullopt;
  write.Bytes = std::move(*bytes);
  return write;
}

uint32_t Crc32(const uint8_t* data, std::size_t size) {
  boost::crc_32_type crc;
  crc.process_bytes(data, size);
  return crc.checksum();
}
