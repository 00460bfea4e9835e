/*
 * Insert connects on the caller's thread and gives the socket to a serving thread, which reads one
 * framed message at a time, asks Answer for the reply and frames it back. That thread alone closes
 * a connected socket: Remove just shuts it down and joins, so the descriptor number cannot be
 * reused while a read is still using it. lock_ guards the card's memory, the session state and the
 * test hooks. thread_ has no guard, so Insert and Remove must not run at the same time.
 */
#include "MifareCardEmulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr uint16_t StatusOk = 0x9000;
constexpr uint16_t StatusWrongLength = 0x6700;
constexpr uint16_t StatusAuthenticationFailed = 0x6300;
constexpr uint16_t StatusNotAllowed = 0x6982;
constexpr uint16_t StatusWrongParameters = 0x6A86;
constexpr uint16_t StatusUnknownInstruction = 0x6D00;

// Loops because recv may give fewer bytes than asked. A close or an error at any point gives
// false; size 0 gives true at once, so a zero-length message reaches Answer as an empty command.
bool ReceiveAll(int fd, uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = recv(fd, data, size, 0);
    if (got <= 0) return false;
    // vpcd sends a message's length and its bytes apart: an acknowledgement held back would
    // hold each second part for the delayed-acknowledgement time.
    const int on = 1;
    // Linux does not keep this option set, so it is renewed after each receive.
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Length and message go out in one send: an 18-byte block answer starts with 00 12. A partial send
// counts as failure and ends the visit.
bool SendFramed(int fd, const TBytes& message) {
  TBytes frame = {static_cast<uint8_t>(message.size() >> 8), static_cast<uint8_t>(message.size())};
  frame.insert(frame.end(), message.begin(), message.end());
  return send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

TBytes WithStatus(TBytes data, uint16_t status) {
  data.push_back(static_cast<uint8_t>(status >> 8));
  data.push_back(static_cast<uint8_t>(status));
  return data;
}

// Key A fills bytes 0-5, the access bits 6-9 and key B 10-15. Answer decides access by
// authentication alone and does not interpret the access bits.
TBlock TransportTrailer(const TKey& keyA) {
  TBlock trailer{};
  std::copy(keyA.begin(), keyA.end(), trailer.begin());
  const uint8_t access[4] = {0xFF, 0x07, 0x80, 0x69};
  std::copy(access, access + 4, trailer.begin() + 6);
  std::fill(trailer.begin() + 10, trailer.end(), 0xFF);
  return trailer;
}

}  // namespace

TMifareCardEmulator::TMifareCardEmulator(TKind kind, TBytes uid) : kind_(kind), uid_(std::move(uid)) {
  blocks_.resize(static_cast<std::size_t>(BlockCount()));
  for (int block = 0; block < BlockCount(); ++block)
    if (IsTrailer(block)) blocks_[block] = TransportTrailer({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // Block 0: the UID, its check byte and the maker's bytes.
  uint8_t check = 0;
  // Only the first four UID bytes go into block 0. The check byte is their XOR: 04, A1, B2, C3
  // give D4.
  for (std::size_t i = 0; i < uid_.size() && i < 4; ++i) {
    blocks_[0][i] = uid_[i];
    check ^= uid_[i];
  }
  blocks_[0][4] = check;
  blocks_[0][5] = 0x08;
}

TMifareCardEmulator::~TMifareCardEmulator() { Remove(); }

void TMifareCardEmulator::Insert(uint16_t vpcdPort) {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier visit must
  // be joined first, even one the card ended itself.
  Remove();
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(vpcdPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("the virtual reader does not listen on port " + std::to_string(vpcdPort));
  }
  {
    // A new visit starts with no authenticated sector and no loaded keys; blocks_, writtenBlocks_
    // and beeps_ carry over.
    const std::lock_guard hold(lock_);
    authenticatedSector_ = -1;
    loadedKeys_.clear();
    fd_ = fd;
  }
  // Set before the thread starts: Serve clears it when it ends, and a later store here could mark
  // a card that already left as present.
  present_ = true;
  thread_ = std::thread([this, fd] { Serve(fd); });
}

void TMifareCardEmulator::Remove() {
  {
    // The lock must be released before the join, because Serve takes it to finish; holding it
    // across both would deadlock.
    const std::lock_guard hold(lock_);
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  }
  if (thread_.joinable()) thread_.join();
}

bool TMifareCardEmulator::Present() const { return present_; }

void TMifareCardEmulator::LeaveWhen(std::function<bool(const TBytes&)> leave) {
  const std::lock_guard hold(lock_);
  leave_ = std::move(leave);
}

void TMifareCardEmulator::DropUpdates(bool drop) {
  const std::lock_guard hold(lock_);
  dropUpdates_ = drop;
}

void TMifareCardEmulator::Serve(int fd) {
  for (;;) {
    uint8_t header[2];
    if (!ReceiveAll(fd, header, 2)) break;
    TBytes message(static_cast<std::size_t>(header[0] << 8 | header[1]));
    if (!ReceiveAll(fd, message.data(), message.size())) break;
    if (message.size() == 1) {
      // Power and reset end the card's session; only the ATR request is answered.
      if (message[0] == 0x04 && !SendFramed(fd, Atr())) break;
      // Keys loaded into the reader survive a power change or reset; only the authentication is
      // lost.
      if (message[0] != 0x04) {
        const std::lock_guard hold(lock_);
        authenticatedSector_ = -1;
      }
      continue;
    }
    const TBytes answer = Answer(message);
    // Every real answer has at least its two status bytes, so an empty one can only mean that the
    // card leaves.
    if (answer.empty() || !SendFramed(fd, answer)) break;
  }
  // Closing and clearing fd_ under one lock keeps Remove from shutting down a descriptor that is
  // already closed.
  const std::lock_guard hold(lock_);
  close(fd);
  fd_ = -1;
  present_ = false;
}

TBytes TMifareCardEmulator::Answer(const TBytes& command) {
  const std::lock_guard hold(lock_);
  // The callback runs with lock_ held, so it must not call this object's locking methods, such as
  // Block or Remove.
  if (leave_ && leave_(command)) return {};
  if (command.size() < 4 || command[0] != 0xFF) return WithStatus({}, StatusUnknownInstruction);
  const uint8_t instruction = command[1];
  const int block = command[3];
  // An authenticatedSector_ of -1 matches no sector and so stands for none.
  const auto sectorAuthenticated = [&](int b) { return b < BlockCount() && SectorOf(b) == authenticatedSector_; };

  switch (instruction) {
    case 0xCA:  // the card's UID
      if (command[2] != 0x00) return WithStatus({}, StatusWrongParameters);
      return WithStatus(uid_, StatusOk);
    case 0x82: {  // load a key into the reader
      // Five header bytes and six key bytes make 11. The key is stored unchecked; a wrong one
      // shows only when authenticating.
      if (command.size() != 11 || command[4] != 6) return WithStatus({}, StatusWrongLength);
      TKey key;
      std::copy(command.begin() + 5, command.end(), key.begin());
      loadedKeys_[command[3]] = key;
      return WithStatus({}, StatusOk);
    }
    case 0x86: {  // general authenticate: 01 00 block keytype keyslot
      if (command.size() != 10 || command[4] != 5 || command[5] != 0x01) return WithStatus({}, StatusWrongLength);
      const int target = command[7];
      const uint8_t keyType = command[8];
      const auto key = loadedKeys_.find(command[9]);
      // Cleared before the checks, so an unknown slot, a bad block or a wrong key all lose the
      // earlier sector. A command of the wrong length returns above and leaves it.
      authenticatedSector_ = -1;
      if (target >= BlockCount() || key == loadedKeys_.end() || (keyType != 0x60 && keyType != 0x61))
        return WithStatus({}, StatusAuthenticationFailed);
      const TBlock& trailer = blocks_[static_cast<std::size_t>(TrailerOf(SectorOf(target)))];
      // Key type 0x60 compares with key A at offset 0 of the trailer, 0x61 with key B at offset
      // 10.
      const auto keyAt = trailer.begin() + (keyType == 0x60 ? 0 : 10);
      if (!std::equal(key->second.begin(), key->second.end(), keyAt)) return WithStatus({}, StatusAuthenticationFailed);
      authenticatedSector_ = SectorOf(target);
      return WithStatus({}, StatusOk);
    }
    case 0xB0: {  // read a block
      if (command.size() != 5 || command[4] != 16) return WithStatus({}, StatusWrongLength);
      if (!sectorAuthenticated(block)) return WithStatus({}, StatusNotAllowed);
      // A copy, so that blanking key A below does not change the stored trailer.
      TBlock bytes = blocks_[static_cast<std::size_t>(block)];
      if (IsTrailer(block)) std::fill(bytes.begin(), bytes.begin() + 6, 0x00);
      return WithStatus(TBytes(bytes.begin(), bytes.end()), StatusOk);
    }
    // Writing a trailer changes the keys for the next authentication; the current one stays valid.
    case 0xD6: {  // update a block
      if (command.size() != 21 || command[4] != 16) return WithStatus({}, StatusWrongLength);
      if (!sectorAuthenticated(block) || block == 0) return WithStatus({}, StatusNotAllowed);
      if (!dropUpdates_) std::copy(command.begin() + 5, command.end(), blocks_[static_cast<std::size_t>(block)].begin());
      writtenBlocks_.push_back(block);
      return WithStatus({}, StatusOk);
    }
    case 0x00:  // the reader's lights and buzzer
      if (command[2] != 0x40) return WithStatus({}, StatusWrongParameters);
      ++beeps_;
      return WithStatus({}, StatusOk);
    default:
      return WithStatus({}, StatusUnknownInstruction);
  }
}

TBytes TMifareCardEmulator::Atr() const {
  // The contactless storage-card ATR: RID A0 00 00 03 06, standard 03 (ISO 14443 A part 3),
  // card name 00 01 (MIFARE Classic 1K) or 00 02 (4K), then the check byte.
  TBytes atr = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06, 0x03, 0x00,
                static_cast<uint8_t>(kind_ == TKind::Classic1K ? 0x01 : 0x02), 0x00, 0x00, 0x00, 0x00};
  uint8_t check = 0;
  // The XOR skips the first byte, 0x3B. For a 1K card it gives 6A, for a 4K card 69.
  for (std::size_t i = 1; i < atr.size(); ++i) check ^= atr[i];
  atr.push_back(check);
  return atr;
}

int TMifareCardEmulator::BlockCount() const { return kind_ == TKind::Classic1K ? 64 : 256; }

// The first 32 sectors have 4 blocks each, later ones 16: block 127 is in sector 31, blocks 128 to
// 143 are in sector 32.
int TMifareCardEmulator::SectorOf(int block) { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }

bool TMifareCardEmulator::IsTrailer(int block) { return block < 128 ? block % 4 == 3 : (block - 128) % 16 == 15; }

// Sector 1 ends at block 7, sector 33 at 128 + 16 + 15 = 159.
int TMifareCardEmulator::TrailerOf(int sector) { return sector < 32 ? sector * 4 + 3 : 128 + (sector - 32) * 16 + 15; }

// A block outside the card, negative ones included, throws std::out_of_range.
TBlock TMifareCardEmulator::Block(int block) const {
  const std::lock_guard hold(lock_);
  return blocks_.at(static_cast<std::size_t>(block));
}

void TMifareCardEmulator::SetBlock(int block, const TBlock& bytes) {
  const std::lock_guard hold(lock_);
  blocks_.at(static_cast<std::size_t>(block)) = bytes;
}

// Replaces the whole trailer, so a key B or access bits set earlier are lost.
void TMifareCardEmulator::SetKeyA(int sector, const TKey& key) { SetBlock(TrailerOf(sector), TransportTrailer(key)); }

std::vector<int> TMifareCardEmulator::WrittenBlocks() const {
  const std::lock_guard hold(lock_);
  return writtenBlocks_;
}

int TMifareCardEmulator::Beeps() const {
  const std::lock_guard hold(lock_);
  return beeps_;
}
