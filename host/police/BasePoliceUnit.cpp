#include "police/BasePoliceUnit.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/WholeNumber.h"
#include "service/MessageHandlerUnit.h"

namespace {

// GenderID as a decimal integer; the whole text must be one.
int64_t ParseGenderId(const std::string& text) {
  const std::optional<int32_t> value = ParseWholeNumber<int32_t>(text);
  if (!value) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return *value;
}

}  // namespace

std::string GuestXml(const TGuest& guest) {
  const int64_t salutationId = ParseGenderId(guest.GenderID) + 1;
  std::string xml = "<Guest>";
  AppendReplyElement(xml, "RoomNo", guest.RoomNo);
  AppendReplyElement(xml, "EnterTime", guest.EnterTime);
  AppendReplyElement(xml, "IdCardTypeID", "11");
  AppendReplyElement(xml, "IdCardNo", guest.IdCardNo);
  AppendReplyElement(xml, "Name", guest.Name);
  AppendReplyElement(xml, "Nationality", guest.Nationality);
  AppendReplyElement(xml, "GenderID", guest.GenderID);
  AppendReplyElement(xml, "SalutationID", std::to_string(salutationId));
  AppendReplyElement(xml, "CountryCode", guest.CountryCode);
  AppendReplyElement(xml, "ProvinceCode", guest.ProvinceCode);
  AppendReplyElement(xml, "Address", guest.Address);
  AppendReplyElement(xml, "Birthday", guest.Birthday);
  xml.append("</Guest>");
  return xml;
}
