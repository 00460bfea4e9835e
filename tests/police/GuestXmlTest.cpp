#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "police/BasePoliceUnit.h"

namespace {

TGuest FullGuest() {
  TGuest guest;
  guest.RoomNo = "0808";
  guest.EnterTime = "2014-05-27 09:05:01";
  guest.IdCardNo = "110101198001010011";
  guest.Name = "\xD5\xC5\xC8\xFD";  // GBK text
  guest.Nationality = "\xBA\xBA";
  guest.GenderID = "0";
  guest.CountryCode = "CHN";
  guest.ProvinceCode = "11";
  guest.Address = "A & B <C>";
  guest.Birthday = "19800101";
  return guest;
}

TEST(GuestXml, ConcatenatesEveryPieceInOrderWithFieldsUnescaped) {
  EXPECT_EQ(GuestXml(FullGuest()),
            "<Guest><RoomNo>0808</RoomNo><EnterTime>2014-05-27 09:05:01</EnterTime>"
            "<IdCardTypeID>11</IdCardTypeID><IdCardNo>110101198001010011</IdCardNo>"
            "<Name>\xD5\xC5\xC8\xFD</Name><Nationality>\xBA\xBA</Nationality>"
            "<GenderID>0</GenderID><SalutationID>1</SalutationID>"
            "<CountryCode>CHN</CountryCode><ProvinceCode>11</ProvinceCode>"
            "<Address>A & B <C></Address><Birthday>19800101</Birthday></Guest>");
}

TEST(GuestXml, EmptyFieldsGiveEmptyElements) {
  TGuest guest;
  guest.GenderID = "1";
  EXPECT_EQ(GuestXml(guest),
            "<Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
            "<IdCardNo></IdCardNo><Name></Name><Nationality></Nationality><GenderID>1</GenderID>"
            "<SalutationID>2</SalutationID><CountryCode></CountryCode><ProvinceCode></ProvinceCode>"
            "<Address></Address><Birthday></Birthday></Guest>");
}

struct TSalutationCase {
  const char* genderId;
  const char* salutationId;
};

class GuestXmlSalutation : public testing::TestWithParam<TSalutationCase> {};

TEST_P(GuestXmlSalutation, IsGenderIdPlusOne) {
  TGuest guest;
  guest.GenderID = GetParam().genderId;
  const std::string xml = GuestXml(guest);
  EXPECT_NE(xml.find(std::string("<GenderID>") + GetParam().genderId + "</GenderID><SalutationID>" +
                     GetParam().salutationId + "</SalutationID>"),
            std::string::npos)
      << xml;
}

INSTANTIATE_TEST_SUITE_P(Values, GuestXmlSalutation,
                         testing::Values(TSalutationCase{"0", "1"}, TSalutationCase{"1", "2"},
                                         TSalutationCase{"-1", "0"}, TSalutationCase{"41", "42"},
                                         TSalutationCase{"007", "8"},
                                         TSalutationCase{"2147483647", "2147483648"}));

class GuestXmlBadGender : public testing::TestWithParam<const char*> {};

TEST_P(GuestXmlBadGender, ThrowsInvalidArgument) {
  TGuest guest = FullGuest();
  guest.GenderID = GetParam();
  EXPECT_THROW(GuestXml(guest), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Values, GuestXmlBadGender,
                         testing::Values("", "abc", "1a", " 1", "1 ", "+1", "0x1", "1.0", "-",
                                         "\xC4\xD0", "99999999999"));

}  // namespace
