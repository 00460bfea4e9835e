/*
 * Checks the text that GuestXml writes for a TGuest, as a whole where order and completeness
 * matter. Text fields are written as they are apart from escaping, while GenderID is read as a
 * number from which SalutationID is computed, and a value that is no such number makes the call
 * throw. Each test sets GenderID for that reason.
 */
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

// IdCardTypeID comes out as 11 although FullGuest sets none, and SalutationID 1 follows from
// GenderID 0. The GBK bytes pass through unchanged.
TEST(GuestXml, ConcatenatesEveryPieceInOrderWithMarkupEscaped) {
  EXPECT_EQ(GuestXml(FullGuest()),
            "<Guest><RoomNo>0808</RoomNo><EnterTime>2014-05-27 09:05:01</EnterTime>"
            "<IdCardTypeID>11</IdCardTypeID><IdCardNo>110101198001010011</IdCardNo>"
            "<Name>\xD5\xC5\xC8\xFD</Name><Nationality>\xBA\xBA</Nationality>"
            "<GenderID>0</GenderID><SalutationID>1</SalutationID>"
            "<CountryCode>CHN</CountryCode><ProvinceCode>11</ProvinceCode>"
            "<Address>A &amp; B &lt;C&gt;</Address><Birthday>19800101</Birthday></Guest>");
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

struct TEscapeCase {
  const char* Name;
  std::string Value;
  std::string Written;
};

class GuestXmlEscape : public testing::TestWithParam<TEscapeCase> {};

// Every text field of the card: a value cannot add or close an element of the reply.
TEST_P(GuestXmlEscape, WritesAmpersandAndAngleBracketsAsReferences) {
  TGuest guest;
  // One value goes into nine fields at once, so a single field written without escaping breaks the
  // comparison. GenderID is left out because it must be a number.
  for (std::string* field : {&guest.RoomNo, &guest.EnterTime, &guest.IdCardNo, &guest.Name, &guest.Nationality,
                             &guest.CountryCode, &guest.ProvinceCode, &guest.Address, &guest.Birthday})
    *field = GetParam().Value;
  guest.GenderID = "1";
  const std::string w = GetParam().Written;
  EXPECT_EQ(GuestXml(guest), "<Guest><RoomNo>" + w + "</RoomNo><EnterTime>" + w +
                                 "</EnterTime><IdCardTypeID>11</IdCardTypeID><IdCardNo>" + w + "</IdCardNo><Name>" + w +
                                 "</Name><Nationality>" + w + "</Nationality><GenderID>1</GenderID>"
                                 "<SalutationID>2</SalutationID><CountryCode>" + w + "</CountryCode><ProvinceCode>" +
                                 w + "</ProvinceCode><Address>" + w + "</Address><Birthday>" + w +
                                 "</Birthday></Guest>");
}

// The ampersand of a reference already in the value is escaped again, so its five characters grow
// to nine and a reader gets back exactly what the field held. Quotes stay, which is enough for
// text between tags but would not do inside an attribute.
INSTANTIATE_TEST_SUITE_P(
    Values, GuestXmlEscape,
    testing::Values(TEscapeCase{"Plain", "Beijing 1", "Beijing 1"},
                    TEscapeCase{"GbkBytes", "\xD5\xC5\xC8\xFD", "\xD5\xC5\xC8\xFD"},
                    TEscapeCase{"QuotesStay", "a\"b'c", "a\"b'c"},
                    TEscapeCase{"Ampersand", "A & B", "A &amp; B"},
                    TEscapeCase{"AReferenceIsNotResolved", "&amp;", "&amp;amp;"},
                    TEscapeCase{"AngleBrackets", "<C>", "&lt;C&gt;"},
                    TEscapeCase{"ForgedElement", "x</Name><IdCardNo>1</IdCardNo><Name>",
                                "x&lt;/Name&gt;&lt;IdCardNo&gt;1&lt;/IdCardNo&gt;&lt;Name&gt;"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TSalutationCase {
  const char* genderId;
  const char* salutationId;
};

class GuestXmlSalutation : public testing::TestWithParam<TSalutationCase> {};

// GenderID is copied as written and only SalutationID is computed: 007 stays 007 and gives 8.
// 2147483647 gives 2147483648, so the sum needs a type wider than a signed 32-bit one.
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

// Digits with an optional minus pass; blanks, a plus sign, a hexadecimal prefix and trailing
// characters do not, though std::stoi would take them. 99999999999 is beyond 32 bits and gives
// invalid_argument too, where std::stoi with a 32-bit int would throw out_of_range.
TEST_P(GuestXmlBadGender, ThrowsInvalidArgument) {
  // The other fields hold values that are accepted above, which leaves the gender as the only
  // cause for a throw.
  TGuest guest = FullGuest();
  guest.GenderID = GetParam();
  EXPECT_THROW(GuestXml(guest), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(Values, GuestXmlBadGender,
                         testing::Values("", "abc", "1a", " 1", "1 ", "+1", "0x1", "1.0", "-",
                                         "\xC4\xD0", "99999999999"));

}  // namespace
