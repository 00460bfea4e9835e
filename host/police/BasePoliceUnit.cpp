#include "police/BasePoliceUnit.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// GenderID as a decimal integer; the whole text must be one.
int64_t ParseGenderId(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return value;
}

void AppendElement(std::string& xml, std::string_view name, std::string_view value) {
  xml.append("<").append(name).append(">");
  xml.append(value);
  xml.append("</").append(name).append(">");
}

}  // namespace

std::string GuestXml(const TGuest& guest) {
  const int64_t salutationId = ParseGenderId(guest.GenderID) + 1;
  std::string xml = "<Guest>";
  AppendElement(xml, "RoomNo", guest.RoomNo);
  AppendElement(xml, "EnterTime", guest.EnterTime);
  AppendElement(xml, "IdCardTypeID", "11");
  AppendElement(xml, "IdCardNo", guest.IdCardNo);
  AppendElement(xml, "Name", guest.Name);
  AppendElement(xml, "Nationality", guest.Nationality);
  AppendElement(xml, "GenderID", guest.GenderID);
  AppendElement(xml, "SalutationID", std::to_string(salutationId));
  AppendElement(xml, "CountryCode", guest.CountryCode);
  AppendElement(xml, "ProvinceCode", guest.ProvinceCode);
  AppendElement(xml, "Address", guest.Address);
  AppendElement(xml, "Birthday", guest.Birthday);
  xml.append("</Guest>");
  return xml;
}
