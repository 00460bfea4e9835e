#pragma once
// What a device showed at its last card call, for the web door's status: whether it answered
// (the reader started, the encoder or member device did what was asked) and whether it held a
// card. Unknown until the first call. Guards itself: card calls note, the web door reads.
#include <mutex>
#include <optional>

struct TDeviceSeen {
  std::optional<bool> Answering;
  std::optional<bool> CardSeen;
};

class TDeviceSeenRecord {
 public:
  // answering: whether the call succeeded; cardSeen: whether it found a card, none when the call
  // does not tell (a write, an erase).
  void Note(bool answering, std::optional<bool> cardSeen = std::nullopt) {
    const std::lock_guard guard(lock_);
    seen_.Answering = answering;
    if (cardSeen) seen_.CardSeen = cardSeen;
  }
  TDeviceSeen Last() const {
    const std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  mutable std::mutex lock_;
  TDeviceSeen seen_;
};
