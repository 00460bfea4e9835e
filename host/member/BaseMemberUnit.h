#pragma once
// The abstract member-card device: a reader/writer of hotel member cards behind a serial port.
// Its options and port operations, its one lock and what its last card call showed are
// TBaseDevice's.
//
// A driver may give each card call a time limit: a read or a write then ends within it, its wait
// for the device included, so that requests queued behind a device that does not answer are each
// answered in time (a call that cannot take the device by then fails).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/BaseDevice.h"

class TBaseMember : public TBaseDevice {
 public:
  // cardCallLimit: the time a read or a write may take, its wait for the device included; none:
  // no limit.
  explicit TBaseMember(std::optional<std::chrono::milliseconds> cardCallLimit = std::nullopt)
      : TBaseDevice(cardCallLimit) {}

  // Writes cardNo onto the card for the given channel (-1 hotel member card, 11 alliance card);
  // true when the card was written. The meaning of value2 to value4 is the driver's.
  bool WriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                 const std::string& value4, int32_t channel, const TStillWanted& stillWanted = {});
  // Reads the card for the given channel; true when a card was read. The five out-values are
  // emptied before the driver runs; a caller uses them only when the result is true.
  bool ReadCard(bool requestFlag, std::string& cardNo, std::string& password, std::string& expireDate,
                std::string& guestName, std::string& score, int32_t channel,
                const TStillWanted& stillWanted = {});

 protected:
  // The card operations, overridden by a driver; the base reports false.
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
};
