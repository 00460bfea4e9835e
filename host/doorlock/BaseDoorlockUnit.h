#pragma once
// The abstract door lock device: the card encoder of a hotel door lock system. Its options and
// port operations, its one lock and what its last card call showed are TBaseDevice's.
#include <cstdint>
#include <string>

#include "platform/BaseDevice.h"

class TBaseDoorlock : public TBaseDevice {
 public:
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

 protected:
  // The card operations, overridden by a driver; the base reports false.
  virtual bool DoIssueCard(const std::string& /*registerId*/, const std::string& /*buildingCode*/,
                           const std::string& /*floorCode*/, const std::string& /*roomCode*/,
                           const std::string& /*guestName*/, double /*checkInTime*/,
                           double /*checkInTime2*/, double /*checkOutTime*/,
                           double /*checkOutTime2*/, bool /*isCopy*/, int64_t& /*cardNo*/) {
    return false;
  }
  virtual bool DoReadCard(int64_t& /*cardNo*/) { return false; }
  virtual bool DoEraseCard() { return false; }
};
