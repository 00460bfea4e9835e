#pragma once
// What the door lock and member-card devices share. Callers use the public operations; a driver
// overrides the protected Do* slots. Every public call holds the device's one lock for the whole
// call, so a driver is never entered twice at once, whichever threads call it.
#include <chrono>
#include <optional>
#include <utility>

#include "platform/DeviceLock.h"
#include "platform/DeviceSeen.h"

class TBaseDevice {
 public:
  virtual ~TBaseDevice() = default;

  // The driver's own settings dialog; returns when it is closed.
  void ShowOptions();
  void OpenPort();
  void ClosePort();
  void Beep();
  // What the last card call showed: whether it succeeded, and whether the last read found a card.
  TDeviceSeen LastSeen() const;

 protected:
  // cardCallLimit: the time a card call may take, its wait for the device included; none: no
  // limit.
  explicit TBaseDevice(std::optional<std::chrono::milliseconds> cardCallLimit = std::nullopt);

  // Runs call, a card call of the driver, holding the device, and notes what it showed (a read
  // also whether a card lay there). None when the device was not free by the earlier of the
  // deadline and the card call limit: the driver was not called. Throws ERequestAbandoned as
  // TDeviceLock::ForCardCall.
  template <typename TCall>
  std::optional<bool> CardCall(const TStillWanted& stillWanted, TDeadline deadline, bool isRead, TCall call) {
    const auto hold = lock_.ForCardCall(stillWanted, deadline);
    if (!hold.owns_lock()) return std::nullopt;
    const bool done = call();
    seen_.Note(done, isRead ? std::optional<bool>(done) : std::nullopt);
    return done;
  }
  // When the card call that runs now must end: never for the other operations, or without a
  // limit and a deadline.
  std::chrono::steady_clock::time_point CallDeadline() const { return lock_.CallDeadline(); }
  // See TDeviceLock::ObserveWaits.
  void ObserveWaitsForDevice(TDeviceLock::TWaitObserver observer) { lock_.ObserveWaits(std::move(observer)); }

  // The operations without a card; the base does nothing.
  virtual void DoShowOptions() {}
  virtual void DoOpenPort() {}
  virtual void DoClosePort() {}
  virtual void DoBeep() {}

 private:
  TDeviceLock lock_;
  TDeviceSeenRecord seen_;
};
