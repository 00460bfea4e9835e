#pragma once
// The PC/SC binding: a connection to the smart-card service (pcscd on Linux, the SCard API on
// Windows), the readers it sees and a card connected on one of them. Each handle has one owner
// and is released on every path. Every failure throws EPcscError with the service's own text;
// nothing here waits for a card or a reader.
//
// Every call to the service has a deadline (PcscCallLimit, and no later than the deadline the
// connection is limited to): a service that stops answering (frozen, hung on a reader) fails the
// call when it runs out, instead of holding the caller and every caller queued behind it. The
// call itself cannot be taken back from a service that does not answer, so it runs on one of a
// few threads that the device keeps for its calls (TBoundedCalls), owning all it touches, and is
// left to end when the service answers again; the connection is then dead, and its later calls
// (the card's release, the connection's close) are sent without waiting for them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BoundedCalls.h"

using TBytes = std::vector<uint8_t>;

class EPcscError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TPcscReaderState {
  std::string Name;
  bool CardPresent = false;
};

inline constexpr std::chrono::milliseconds PcscCallLimit{3000};
// The threads a device keeps for its calls to the service: a call that the service does not
// answer holds its thread until it does. Their owner's end waits for them at most PcscCallLimit:
// a call that has not returned by then waits for a service that may never answer.
inline constexpr std::size_t PcscCallThreads = 4;

class TPcscCard;
struct TPcscLink;

class TPcscContext {
 public:
  // Connects to the smart-card service; throws when it does not run or does not answer by the
  // deadline (see LimitTo). The calls of the connection and its cards are made on calls, which
  // must outlive the context and its cards.
  explicit TPcscContext(TBoundedCalls& calls,
                        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
  ~TPcscContext();
  TPcscContext(const TPcscContext&) = delete;
  TPcscContext& operator=(const TPcscContext&) = delete;

  // The calls on this connection and its cards, from now on, end by the deadline.
  void LimitTo(std::chrono::steady_clock::time_point deadline);
  // Whether the service still answers this connection (it may have been restarted, or a call on it
  // ran out of time).
  bool Valid() const;
  // The readers the service sees now, each with whether a card lies on it; empty when none.
  std::vector<TPcscReaderState> Readers() const;
  // Connects to the card on the named reader, for this caller alone.
  std::unique_ptr<TPcscCard> Connect(const std::string& readerName) const;

 private:
  std::shared_ptr<TPcscLink> link_;
};

class TPcscCard {
 public:
  TPcscCard(std::shared_ptr<TPcscLink> link, intptr_t card, unsigned long protocol);
  // Leaves the card as it is and lets other callers at it.
  ~TPcscCard();
  TPcscCard(const TPcscCard&) = delete;
  TPcscCard& operator=(const TPcscCard&) = delete;

  // Sends one command and gives the whole response, status word included.
  TBytes Transmit(const TBytes& command) const;

 private:
  std::shared_ptr<TPcscLink> link_;
  intptr_t card_;
  unsigned long protocol_;
};

// The reader that a call works with: the first one whose name holds readerFilter (all readers
// when it is empty) and has a card; none when no such reader has a card.
const TPcscReaderState* ChooseReader(const std::vector<TPcscReaderState>& readers, const std::string& readerFilter);
