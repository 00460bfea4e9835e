// The member record on a MIFARE Classic card: its bytes, its checksum, the two copies and what
// a write interrupted after any block leaves behind.
#include <gtest/gtest.h>

#include <set>

#include "member/PcscCardLayoutUnit.h"

namespace {

// The negative score makes a round trip check the sign too. The PlanWrite tests take this same
// record as what the card held before.
const TMemberRecord Sample{"80012345", "pw12", "2030-12-31", "\xD5\xC5\xC8\xFD", -120};

TEST(PcscCardLayout, ACopyDecodesToWhatWasEncoded) {
  const std::optional<TBytes> bytes = EncodeCopy(Sample, 200);
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), CopySize);
  EXPECT_EQ((*bytes)[0], 'Z');
  EXPECT_EQ((*bytes)[3], 200);
  // The checksum is the standard CRC-32 ("123456789" gives CBF43926) over bytes 0 to 91.
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // An encoder and a decoder that share a wrong checksum still agree with each other; the known
  // check value rules that out.
  EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
  const uint32_t crc = Crc32(bytes->data(), CopySize - 4);
  // The checksum is stored high byte first: CBF43926 would put CB at byte 92 and 26 at byte 95.
  EXPECT_EQ((*bytes)[92], crc >> 24);
  EXPECT_EQ((*bytes)[95], crc & 0xFF);

  const std::optional<TMemberCopy> copy = DecodeCopy(*bytes);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Sequence, 200);
  EXPECT_EQ(copy->Record, Sample);
}

TEST(PcscCardLayout, TextsFillTheRoomExactlyAndNoMore) {
  TMemberRecord record;
  // The limit is on the texts together, and MaxTextBytes includes four bytes beyond their
  // characters, so one text alone can have MaxTextBytes - 4.
  record.CardNo = std::string(MaxTextBytes - 4, '9');
  EXPECT_TRUE(EncodeCopy(record, 1));
  record.CardNo += '9';
  EXPECT_FALSE(EncodeCopy(record, 1));
  record.CardNo = std::string(40, '1');
  record.GuestName = std::string(41, 'x');
  EXPECT_FALSE(EncodeCopy(record, 1));
}

// Names are counted in the host's GB18030 bytes: "䶮" takes two, "𠮷" four (three and four in
// UTF-8, one and two UTF-16 units).
TEST(PcscCardLayout, RareNamesGoRoundWholeAndCountTheirGb18030Bytes) {
  const std::string yan = "\xFE\x9F", ji = "\x95\x34\xB2\x35";
  TMemberRecord record{"80012345", "pw", "2030-12-31", "\xD5\xC5" + ji + yan + "\x98\x35\xEE\x37 Nguy\x81\x36\x84\x31n", 7};
  const std::optional<TBytes> bytes = EncodeCopy(record, 3);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(DecodeCopy(*bytes)->Record, record);

  // The card number leaves exactly six bytes, which the name fills with 2 + 4. Counted in UTF-8
  // the name would be 7 bytes, in UTF-16 3 units, so a wrong unit shows at this limit.
  record = TMemberRecord{std::string(MaxTextBytes - 4 - 6, '1'), "", "", yan + ji, 0};
  ASSERT_TRUE(EncodeCopy(record, 1));
  EXPECT_EQ(DecodeCopy(*EncodeCopy(record, 1))->Record.GuestName, yan + ji);
  record.GuestName += yan;
  EXPECT_FALSE(EncodeCopy(record, 1));
}

TEST(PcscCardLayout, AnyChangedByteOrABlankCopyIsInvalid) {
  const TBytes bytes = *EncodeCopy(Sample, 7);
  // Flips the lowest bit of one byte at a time, checksum bytes included, so a byte that no check
  // covers shows up by its index.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    TBytes changed = bytes;
    changed[at] ^= 0x01;
    EXPECT_FALSE(DecodeCopy(changed)) << "byte " << at;
  }
  EXPECT_FALSE(DecodeCopy(TBytes(CopySize, 0x00)));
  EXPECT_FALSE(DecodeCopy(TBytes(CopySize, 0xFF)));
  EXPECT_FALSE(DecodeCopy(TBytes(bytes.begin(), bytes.end() - 1)));
}

// First and Second are the sequence numbers of the two copies, nullopt for one that does not
// decode. Newest is the index of the copy to read, or nullopt when neither is valid.
struct TNewestCase {
  const char* Name;
  std::optional<uint8_t> First;
  std::optional<uint8_t> Second;
  std::optional<int> Newest;
};

class PcscNewestCopy : public ::testing::TestWithParam<TNewestCase> {};

TEST_P(PcscNewestCopy, IsTheValidOneAheadBySequence) {
  const auto copyWith = [](std::optional<uint8_t> sequence) -> std::optional<TMemberCopy> {
    if (!sequence) return std::nullopt;
    return TMemberCopy{*sequence, Sample};
  };
  EXPECT_EQ(NewestCopy({copyWith(GetParam().First), copyWith(GetParam().Second)}), GetParam().Newest);
}

// The sequence is one byte and wraps, so the distance counts modulo 256: from 255 to 0 is one step
// ahead and the second copy wins, where a plain comparison would take 255.
INSTANTIATE_TEST_SUITE_P(Copies, PcscNewestCopy,
                         ::testing::Values(TNewestCase{"none", std::nullopt, std::nullopt, std::nullopt},
                                           TNewestCase{"first_only", 5, std::nullopt, 0},
                                           TNewestCase{"second_only", std::nullopt, 5, 1},
                                           TNewestCase{"second_ahead", 5, 6, 1},
                                           TNewestCase{"first_ahead", 6, 5, 0},
                                           TNewestCase{"second_ahead_over_the_wrap", 255, 0, 1},
                                           TNewestCase{"first_ahead_over_the_wrap", 0, 255, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two channels with two copies of six blocks each. A sector has three data blocks, so a copy needs
// two sectors, and the eight sectors must all differ.
TEST(PcscCardLayout, ChannelsHaveTheirOwnSectorsAwayFromSectorZeroAndTheTrailers) {
  std::set<int> sectors;
  std::set<int> blocks;
  for (const int32_t channel : {-1, 11}) {
    const auto places = RecordSectors(channel);
    ASSERT_TRUE(places);
    for (const TCopySectors& copy : *places) {
      const std::vector<int> copyBlocks = CopyBlocks(copy);
      EXPECT_EQ(copyBlocks.size() * BlockSize, CopySize);
      for (const int sector : copy) EXPECT_TRUE(sectors.insert(sector).second) << sector;
      for (const int block : copyBlocks) {
        // A sector here is four blocks, the last one its trailer: block 20 is data in sector 5,
        // block 23 is that sector's trailer.
        EXPECT_NE(block / 4, 0);
        // A trailer holds the sector's keys and access conditions; record bytes written there
        // could lock the sector for good.
        EXPECT_NE(block % 4, 3) << "trailer " << block;
        blocks.insert(block);
      }
    }
  }
  EXPECT_EQ(blocks.size(), 4 * CopySize / BlockSize);
  for (const int32_t channel : {0, 1, 10, 12, -2}) EXPECT_FALSE(RecordSectors(channel)) << channel;
}

struct TWriteCase {
  const char* Name;
  std::string Password, ExpireDate, GuestName;
  TMemberRecord Expected;
};

class PcscPlanWrite : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(PcscPlanWrite, KeepsTheCardsTextsWhereNoneIsGivenAndAlwaysTheScore) {
  const TWriteCase& c = GetParam();
  // Only the first copy is valid, with sequence 9, so the write has to go to the second with 9 + 1
  // = 10. Overwriting the first would risk the one good record.
  const std::optional<TCopyWrite> write =
      PlanWrite({TMemberCopy{9, Sample}, std::nullopt}, "90001", c.Password, c.ExpireDate, c.GuestName);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->Copy, 1);
  EXPECT_EQ(write->Record, c.Expected);
  const std::optional<TMemberCopy> written = DecodeCopy(write->Bytes);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->Sequence, 10);
  EXPECT_EQ(written->Record, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PcscPlanWrite,
    ::testing::Values(TWriteCase{"card_number_only", "", "", "", {"90001", "pw12", "2030-12-31", "\xD5\xC5\xC8\xFD", -120}},
                      TWriteCase{"every_field", "p", "2031-01-01", "Li", {"90001", "p", "2031-01-01", "Li", -120}},
                      TWriteCase{"name_only", "", "", "Li", {"90001", "pw12", "2030-12-31", "Li", -120}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PcscCardLayout, ABlankCardGetsTheFirstCopyScoreZeroAndEmptyTexts) {
  const std::optional<TCopyWrite> write = PlanWrite({std::nullopt, std::nullopt}, "1", "", "", "");
  ASSERT_TRUE(write);
  EXPECT_EQ(write->Copy, 0);
  EXPECT_EQ(write->Record, (TMemberRecord{"1", "", "", "", 0}));
  EXPECT_FALSE(PlanWrite({std::nullopt, std::nullopt}, std::string(81, '1'), "", "", ""));
}

// Writes in turn, each one cut after every possible block: the card then reads as before the
// write, or, when the cut came after the last block, as after it; never a mix.
TEST(PcscCardLayout, AWriteCutAfterAnyBlockReadsAsBeforeOrAfter) {
  std::array<TBytes, 2> card = {TBytes(CopySize, 0), TBytes(CopySize, 0)};
  // Reads the simulated card as the device would: decode both copies, then take the newest. It
  // looks at card itself, which is why a cut state is swapped in below and swapped out again.
  const auto decode = [&card] {
    std::array<std::optional<TMemberCopy>, 2> copies = {DecodeCopy(card[0]), DecodeCopy(card[1])};
    const std::optional<int> newest = NewestCopy(copies);
    return newest ? std::optional<TMemberRecord>(copies[*newest]->Record) : std::nullopt;
  };
  std::optional<TMemberRecord> before;
  // More than 256 rounds, so the one-byte sequence also wraps from 255 to 0 under this test.
  for (int round = 0; round < 300; ++round) {
    const std::string number = std::to_string(round);
    const auto plan = PlanWrite({DecodeCopy(card[0]), DecodeCopy(card[1])}, number, "pw" + number, "", "");
    ASSERT_TRUE(plan);
    for (std::size_t blocks = 0; blocks <= CopySize / BlockSize; ++blocks) {
      std::array<TBytes, 2> cut = card;
      // Puts the first blocks of the new copy over the old one: with blocks = 2, bytes 0 to 31 are
      // new and the rest are what was there.
      std::copy(plan->Bytes.begin(), plan->Bytes.begin() + static_cast<std::ptrdiff_t>(blocks * BlockSize),
                cut[plan->Copy].begin());
      std::swap(card, cut);
      const std::optional<TMemberRecord> read = decode();
      std::swap(card, cut);
      // Until the last block the target is the untouched old copy or a mixture that fails its
      // checksum, so the other copy still gives the record from before. In round 0 there is no
      // such record and nothing may be read.
      if (blocks < CopySize / BlockSize)
        EXPECT_EQ(read, before) << "round " << round << ", blocks " << blocks;
      else
        EXPECT_EQ(read, plan->Record) << "round " << round;
    }
    card[plan->Copy] = plan->Bytes;
    before = plan->Record;
  }
}

}  // namespace
