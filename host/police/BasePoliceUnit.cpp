/*
 * Turns a guest record into the Guest element. GenderID is parsed first, so a bad value throws
 * before any XML is built; the rest is one chain of elements in a fixed order, each value escaped
 * by TReplyXml.
 */
#include "police/BasePoliceUnit.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/WholeNumber.h"
#include "service/ReplyXmlUnit.h"

namespace {

// GenderID as a decimal integer; the whole text must be one.
int64_t ParseGenderId(const std::string& text) {
  const std::optional<int32_t> value = ParseWholeNumber<int32_t>(text);
  if (!value) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return *value;
}

}  // namespace

std::string GuestXml(const TGuest& guest) {
  // GenderID "0" gives SalutationID 1 and "1" gives 2. The sum is 64 bits wide, so 2147483647
  // becomes 2147483648 without overflow.
  const int64_t salutationId = ParseGenderId(guest.GenderID) + 1;
  return TReplyXml("Guest")
      .Element("RoomNo", guest.RoomNo)
      .Element("EnterTime", guest.EnterTime)
      .Element("IdCardTypeID", "11")
      .Element("IdCardNo", guest.IdCardNo)
      .Element("Name", guest.Name)
      .Element("Nationality", guest.Nationality)
      .Element("GenderID", guest.GenderID)
      .Element("SalutationID", std::to_string(salutationId))
      .Element("CountryCode", guest.CountryCode)
      .Element("ProvinceCode", guest.ProvinceCode)
      .Element("Address", guest.Address)
      .Element("Birthday", guest.Birthday)
      .Text();
}
