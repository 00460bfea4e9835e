#pragma once
// The one lock of a device, held for one device call, shared by the door lock and member-card
// devices. A call made for a PMS request that had to wait for the lock (another request or a
// dialog held it) is carried out only when the PMS still waits for its answer: a card issued for
// a PMS that has given up would be a card it believes was never made. A device may give each
// card call a time limit: the call then ends within it, its wait for the lock included, so that
// requests queued behind a device that does not answer are each answered in time.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/RequestDeadline.h"
#include "platform/TimedLock.h"

// Whether whoever asked for the call still waits for its result; empty: always.
using TStillWanted = std::function<bool()>;

class ERequestAbandoned : public std::runtime_error {
 public:
  explicit ERequestAbandoned(const std::string& waitedFor = "the device")
      : std::runtime_error("The PMS closed the connection while the request waited for " + waitedFor) {}
};

class TDeviceLock {
 public:
  // cardCallLimit: the time a card call may take, its wait for the lock included; none: no limit.
  explicit TDeviceLock(std::optional<std::chrono::milliseconds> cardCallLimit = std::nullopt);

  // Takes the lock for an operation without a deadline (options, port, beep).
  std::unique_lock<TTimedLock> ForOperation();
  // Takes the lock for a card call. When it had to wait and stillWanted then says no, lets it go
  // and throws ERequestAbandoned: the device is not called. An empty lock when the call's
  // deadline (the earlier of its own limit and the request's deadline) passed before the lock
  // was free.
  std::unique_lock<TTimedLock> ForCardCall(const TStillWanted& stillWanted,
                                                 TDeadline requestDeadline = NoDeadline);
  // When the call that holds the lock must end: never for an operation, or without a limit. For
  // the holder of the lock.
  std::chrono::steady_clock::time_point CallDeadline() const { return callDeadline_; }

  // Called on a card call's thread when it finds the lock held, before it waits: so that a test
  // can act while a call waits, without asking the system what the thread does. Empty: nothing.
  using TWaitObserver = std::function<void()>;
  void ObserveWaits(TWaitObserver observer);

 private:
  void TellWaiting();

  const std::optional<std::chrono::milliseconds> cardCallLimit_;
  TTimedLock lock_;
  std::chrono::steady_clock::time_point callDeadline_ = std::chrono::steady_clock::time_point::max();
  std::mutex observerLock_;
  TWaitObserver waitObserver_;
};
