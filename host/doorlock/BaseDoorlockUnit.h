#pragma once
// The abstract door lock device: the card encoder of a hotel door lock system. Callers use the
// public operations; a driver overrides the protected Do* slots. Every public call holds the
// device's one lock for the whole call, so a driver is never entered twice at once, whichever
// threads call it.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/DeviceLock.h"
#include "platform/DeviceSeen.h"

class TBaseDoorlock {
 public:
  virtual ~TBaseDoorlock() = default;

  // The driver's own settings dialog; returns when it is closed.
  void ShowOptions();
  void OpenPort();
  void Beep();
  void ClosePort();
  // Encodes one room card; true when a card was written. Texts are GB18030, passed as the caller
  // has them; times are OLE date-times. cardNo receives the number of the card, also on failure
  // when the driver sets it. A card call made for a request waits for the device until the
  // request's deadline at most, then throws ERequestOverdue without calling the device.
  bool IssueCard(const std::string& registerId, const std::string& buildingCode,
                 const std::string& floorCode, const std::string& roomCode,
                 const std::string& guestName, double checkInTime, double checkInTime2,
                 double checkOutTime, double checkOutTime2, bool isCopy, int64_t& cardNo,
                 const TStillWanted& stillWanted = {}, TDeadline deadline = NoDeadline);
  // Reads the number of the card on the encoder; true when it could.
  bool ReadCard(int64_t& cardNo, const TStillWanted& stillWanted = {}, TDeadline deadline = NoDeadline);
  // Cancels the card on the encoder; true on success.
  bool EraseCard(const TStillWanted& stillWanted = {}, TDeadline deadline = NoDeadline);
  // What the last card call showed: whether it succeeded, and whether the last read found a card.
  TDeviceSeen LastSeen() const;

 protected:
  // See TDeviceLock::ObserveWaits.
  void ObserveWaitsForDevice(TDeviceLock::TWaitObserver observer) { lock_.ObserveWaits(std::move(observer)); }

  // The device's operations in slot order, overridden by a driver; the base does nothing and
  // reports false.
  virtual void DoShowOptions() {}
  virtual void DoOpenPort() {}
  virtual void DoBeep() {}
  virtual void DoClosePort() {}
  virtual bool DoIssueCard(const std::string& /*registerId*/, const std::string& /*buildingCode*/,
                           const std::string& /*floorCode*/, const std::string& /*roomCode*/,
                           const std::string& /*guestName*/, double /*checkInTime*/,
                           double /*checkInTime2*/, double /*checkOutTime*/,
                           double /*checkOutTime2*/, bool /*isCopy*/, int64_t& /*cardNo*/) {
    return false;
  }
  virtual bool DoReadCard(int64_t& /*cardNo*/) { return false; }
  virtual bool DoEraseCard() { return false; }

 private:
  // The lock for a card call; throws ERequestOverdue when the deadline passed first.
  std::unique_lock<TTimedLock> ForCardCall(const TStillWanted& stillWanted, TDeadline deadline);

  TDeviceLock lock_;
  TDeviceSeenRecord seen_;
};
