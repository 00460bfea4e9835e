#pragma once
// The abstract police device, the guest record it returns, and the guest's XML text.
#include <memory>
#include <optional>
#include <string>

#include "platform/DeviceSeen.h"

// All fields are text in the ANSI code page; empty when the driver does not fill them.
struct TGuest {
  std::string RoomNo;
  std::string EnterTime;
  std::string IdCardNo;
  std::string Name;
  std::string Nationality;
  std::string GenderID;
  std::string CountryCode;
  std::string ProvinceCode;
  std::string Address;
  std::string Birthday;
};

class TBasePolice {
 public:
  virtual ~TBasePolice() = default;
  // Shows the device's options dialog, modally; main thread only.
  virtual void ShowOptions() {}
  // Reads the guest from the device, or none (the driver has logged why). Throws
  // EOutOfDescriptors when the read could not be done for want of a descriptor of the program's
  // own: none would say there is no card. May run on several threads at once.
  virtual std::unique_ptr<TGuest> ReadGuest() { return nullptr; }
  // The whole photo of the card read last, when that read succeeded within the last minute;
  // never a photo that a read is rewriting. None otherwise. Throws EOutOfDescriptors as ReadGuest
  // does. May run on several threads at once.
  virtual std::optional<std::string> RecentPhoto() { return std::nullopt; }
  // What the last read showed: whether the reader started, whether a card was on it.
  virtual TDeviceSeen LastSeen() const { return {}; }
};

// The Guest element, fields copied unescaped. Throws std::invalid_argument when GenderID is
// not a decimal integer.
std::string GuestXml(const TGuest& guest);
