#pragma once
// The abstract member-card device: a reader/writer of hotel member cards behind a serial port.
// Callers use the public operations; a driver overrides the protected Do* slots. Every public
// call holds the device's one lock for the whole call, so a driver is never entered twice at
// once, whichever threads call it.
//
// A driver may give each card call a time limit: a read or a write then ends within it, its wait
// for the device included, so that requests queued behind a device that does not answer are each
// answered in time (a call that cannot take the device by then fails).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/DeviceLock.h"
#include "platform/DeviceSeen.h"

class TBaseMember {
 public:
  // cardCallLimit: the time a read or a write may take, its wait for the device included; none:
  // no limit.
  explicit TBaseMember(std::optional<std::chrono::milliseconds> cardCallLimit = std::nullopt);
  virtual ~TBaseMember() = default;

  // The driver's own settings dialog; returns when it is closed.
  void ShowOptions();
  void OpenPort();
  void ClosePort();
  void Beep();
  // Writes cardNo onto the card for the given channel (-1 hotel member card, 11 alliance card);
  // true when the card was written. The meaning of value2 to value4 is the driver's.
  bool WriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                 const std::string& value4, int32_t channel, const TStillWanted& stillWanted = {});
  // Reads the card for the given channel; true when a card was read. The five out-values are
  // emptied before the driver runs; a caller uses them only when the result is true.
  bool ReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                std::string& guestName, std::string& score, int32_t channel,
                const TStillWanted& stillWanted = {});
  // What the last card call showed: whether it succeeded, and whether the last read found a card.
  TDeviceSeen LastSeen() const;

 protected:
  // When the card call that runs now must end: its start and the card call limit; never for
  // the other operations, or without a limit.
  std::chrono::steady_clock::time_point CallDeadline() const { return lock_.CallDeadline(); }

  // The device's operations in slot order. The base does nothing and reports false.
  virtual void DoShowOptions() {}
  virtual void DoOpenPort() {}
  virtual void DoClosePort() {}
  virtual void DoBeep() {}
  virtual bool DoWriteCard(const std::string& /*cardNo*/, const std::string& /*value2*/,
                           const std::string& /*value3*/, const std::string& /*value4*/,
                           int32_t /*channel*/) {
    return false;
  }
  virtual bool DoReadCard(bool /*requestFlag*/, std::string& /*cardNo*/, std::string& /*password*/,
                          std::string& /*expireDate*/, std::string& /*guestName*/,
                          std::string& /*score*/, int32_t /*channel*/) {
    return false;
  }

 private:
  TDeviceLock lock_;
  TDeviceSeenRecord seen_;
};
