#pragma once
// A MIFARE Classic 1K or 4K card on pcscd's virtual reader (vpcd), together with the storage-card
// commands that a PC/SC contactless reader offers for it. It connects to vpcd's port as the
// virtual card: every message either way is a two-byte big-endian length and the message; a
// one-byte message from vpcd is a control (0 power off, 1 power on, 2 reset, 4 send the ATR),
// anything longer is a command to answer.
//
// It behaves as the card and reader do: a block is read or written only after its sector was
// authenticated with the key in that sector's trailer, a failed authentication loses the one
// before, block 0 is read-only, a trailer reads with its key A hidden. The card can leave the
// reader at any command. Its memory outlives its visits to the reader.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using TBytes = std::vector<uint8_t>;
using TBlock = std::array<uint8_t, 16>;
using TKey = std::array<uint8_t, 6>;

class TMifareCardEmulator {
 public:
  enum class TKind { Classic1K, Classic4K };

  explicit TMifareCardEmulator(TKind kind = TKind::Classic1K, TBytes uid = {0x04, 0xA1, 0xB2, 0xC3});
  // Takes the card off the reader.
  ~TMifareCardEmulator();
  TMifareCardEmulator(const TMifareCardEmulator&) = delete;
  TMifareCardEmulator& operator=(const TMifareCardEmulator&) = delete;

  // Puts the card on the reader whose vpcd port is given; throws when it cannot connect.
  void Insert(uint16_t vpcdPort);
  // Takes the card off the reader (nothing when it is not on it).
  void Remove();
  // Whether the card is on the reader now.
  bool Present() const;
  // The card leaves the reader, unanswered and without doing it, at the first command for which
  // this gives true; it is asked about every command from the time it is set.
  void LeaveWhen(std::function<bool(const TBytes& command)> leave);
  // While set, block updates are answered as done (90 00) but not kept: a card that lost them.
  void DropUpdates(bool drop);

  int BlockCount() const;
  static int SectorOf(int block);
  static bool IsTrailer(int block);
  // A sector's trailer block (key A, access bits, key B).
  static int TrailerOf(int sector);

  TBlock Block(int block) const;
  void SetBlock(int block, const TBlock& bytes);
  // Gives the sector key A in its trailer (with the transport access bits and key B FFFFFFFFFFFF).
  void SetKeyA(int sector, const TKey& key);
  // The blocks written by update commands (kept or dropped), in order.
  std::vector<int> WrittenBlocks() const;
  // How many buzzer commands the reader took.
  int Beeps() const;

 private:
  void Serve(int fd);
  // The answer to one command; empty when the card leaves instead.
  TBytes Answer(const TBytes& command);
  TBytes Atr() const;

  const TKind kind_;
  const TBytes uid_;
  mutable std::mutex lock_;
  std::vector<TBlock> blocks_;
  std::map<uint8_t, TKey> loadedKeys_;
  int authenticatedSector_ = -1;
  std::vector<int> writtenBlocks_;
  int beeps_ = 0;
  bool dropUpdates_ = false;
  std::function<bool(const TBytes&)> leave_;
  int fd_ = -1;
  std::atomic<bool> present_{false};
  std::thread thread_;
};
