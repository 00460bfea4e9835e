/*
 * Checks how an AllowedClients text becomes a filter and whom that filter admits. Parse either
 * throws EAddressFilterError, naming the entry at fault, or returns a TAddressFilter; Allows then
 * answers for one address, and Clients puts the whole filter into words. The tables turn each row
 * into a test of its own, named by its first field. Together they fix a strict rule: one bad entry
 * refuses the whole text, so a mistyped list is reported instead of being half applied.
 */
#include "platform/AddressFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the first part in the highest byte: Ip(10, 1, 2, 3) is 0x0A010203. The parts are unsigned
// so that 255 << 24 stays in range, and they are not masked, so each must be at most 255.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

struct TAllowCase {
  const char* Name;
  const char* Text;
  // Either list may be empty, as Refused is where the text admits every address; its loop then
  // checks nothing.
  std::vector<uint32_t> Allowed;
  std::vector<uint32_t> Refused;
};

class AddressFilterAllows : public testing::TestWithParam<TAllowCase> {};

TEST_P(AddressFilterAllows, TheListedAddressesOnly) {
  const TAddressFilter filter = TAddressFilter::Parse(GetParam().Text);
  for (const uint32_t address : GetParam().Allowed)
    EXPECT_TRUE(filter.Allows(address)) << TAddressFilter::AddressText(address);
  for (const uint32_t address : GetParam().Refused)
    EXPECT_FALSE(filter.Allows(address)) << TAddressFilter::AddressText(address);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AddressFilterAllows,
    testing::Values(
        TAllowCase{"Empty", "", {Ip(127, 0, 0, 1)}, {Ip(127, 0, 0, 2), Ip(10, 1, 2, 3), Ip(255, 255, 255, 255), 0}},
        TAllowCase{"Blank", " \t ", {Ip(127, 0, 0, 1)}, {Ip(127, 0, 0, 2), Ip(192, 168, 1, 1)}},
        TAllowCase{"Star", "*", {Ip(127, 0, 0, 1), Ip(127, 0, 0, 2), Ip(10, 1, 2, 3), Ip(255, 255, 255, 255), 0}, {}},
        TAllowCase{"StarWithBlanks", " * ", {Ip(192, 168, 1, 1), 0}, {}},
        TAllowCase{"OneAddress", "192.168.1.20", {Ip(192, 168, 1, 20)}, {Ip(192, 168, 1, 21), Ip(127, 0, 0, 1)}},
        TAllowCase{"Range24", "192.168.1.0/24",
                   {Ip(192, 168, 1, 0), Ip(192, 168, 1, 255)},
                   {Ip(192, 168, 2, 0), Ip(192, 168, 0, 255)}},
        TAllowCase{"HostBitsIgnored", "10.1.2.3/8", {Ip(10, 0, 0, 0), Ip(10, 255, 255, 255)}, {Ip(11, 0, 0, 0)}},
        TAllowCase{"Slash32", "127.0.0.1/32", {Ip(127, 0, 0, 1)}, {Ip(127, 0, 0, 2)}},
        TAllowCase{"Slash0", "0.0.0.0/0", {0, Ip(8, 8, 8, 8), Ip(255, 255, 255, 255)}, {}},
        TAllowCase{"Slash1", "128.0.0.0/1", {Ip(128, 0, 0, 0), Ip(255, 255, 255, 255)}, {Ip(127, 255, 255, 255)}},
        TAllowCase{"Slash31", "10.0.0.7/31", {Ip(10, 0, 0, 6), Ip(10, 0, 0, 7)}, {Ip(10, 0, 0, 5), Ip(10, 0, 0, 8)}},
        TAllowCase{"AllOnes", "255.255.255.255", {Ip(255, 255, 255, 255)}, {Ip(255, 255, 255, 254), 0}},
        TAllowCase{"AllZeros", "0.0.0.0", {0}, {Ip(0, 0, 0, 1), Ip(127, 0, 0, 1)}},
        TAllowCase{"Zeros", "10.0.100.0/24", {Ip(10, 0, 100, 0), Ip(10, 0, 100, 9)}, {Ip(10, 0, 10, 0), Ip(10, 0, 1, 0)}},
        TAllowCase{"SeveralWithBlanks", " 127.0.0.1 ,\t10.0.0.0/8 , 172.16.5.4",
                   {Ip(127, 0, 0, 1), Ip(10, 9, 8, 7), Ip(172, 16, 5, 4)},
                   {Ip(172, 16, 5, 5), Ip(127, 0, 0, 2), Ip(192, 168, 1, 1)}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TMalformedCase {
  const char* Name;
  const char* Text;
  // Without the blanks around it, as in SecondEntryBad; an empty text where nothing stands between
  // or after the commas.
  const char* Entry;  // the entry the error names
};

// The valid form that every refusal names, for the one who mends Option.ini.
const std::string ClientsForm =
    "(IPv4 addresses and CIDR ranges separated by commas, for instance 192.168.1.20, 10.8.0.0/16; or * alone for "
    "every address)";

class AddressFilterRefuses : public testing::TestWithParam<TMalformedCase> {};

TEST_P(AddressFilterRefuses, AMalformedEntryByName) {
  try {
    TAddressFilter::Parse(GetParam().Text);
    // Reached only when Parse throws nothing, so a malformed text that is accepted fails the case.
    FAIL() << "accepted";
  } catch (const EAddressFilterError& error) {
    // The whole message is compared, so a change of its wording must be made here too. For an
    // empty entry two blanks stand between the colon and the bracket, one from each side of the
    // missing name.
    EXPECT_EQ(std::string(error.what()), std::string("Invalid AllowedClients entry: ") + GetParam().Entry + " " + ClientsForm);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AddressFilterRefuses,
    testing::Values(TMalformedCase{"HostName", "pms.hotel.local", "pms.hotel.local"},
                    TMalformedCase{"ThreeParts", "192.168.1", "192.168.1"},
                    TMalformedCase{"FiveParts", "1.2.3.4.5", "1.2.3.4.5"},
                    TMalformedCase{"PartOver255", "192.168.1.256", "192.168.1.256"},
                    TMalformedCase{"LeadingZero", "192.168.01.1", "192.168.01.1"},
                    TMalformedCase{"Sign", "+1.2.3.4", "+1.2.3.4"},
                    TMalformedCase{"EmptyPart", "1..3.4", "1..3.4"},
                    TMalformedCase{"PrefixOver32", "10.0.0.0/33", "10.0.0.0/33"},
                    TMalformedCase{"EmptyPrefix", "10.0.0.0/", "10.0.0.0/"},
                    TMalformedCase{"TwoPrefixes", "10.0.0.0/8/8", "10.0.0.0/8/8"},
                    TMalformedCase{"Ipv6", "::1", "::1"},
                    TMalformedCase{"BlankInside", "10.0. 0.1", "10.0. 0.1"},
                    TMalformedCase{"SecondEntryBad", "127.0.0.1, 10.0.0.x", "10.0.0.x"},
                    TMalformedCase{"EmptyEntry", "127.0.0.1,,10.0.0.1", ""},
                    TMalformedCase{"TrailingComma", "127.0.0.1,", ""},
                    TMalformedCase{"SemicolonSeparated", "127.0.0.1;10.0.0.1", "127.0.0.1;10.0.0.1"},
                    TMalformedCase{"StarAmongOthers", "127.0.0.1, *", "*"},
                    // Forms some systems' address readers take: a short form, a whole number, octal or
                    // hexadecimal parts, a port.
                    TMalformedCase{"TwoParts", "10.1", "10.1"},
                    TMalformedCase{"OneNumber", "167772161", "167772161"},
                    TMalformedCase{"OctalPart", "010.0.0.1", "010.0.0.1"},
                    TMalformedCase{"HexPart", "0x0a.0.0.1", "0x0a.0.0.1"},
                    TMalformedCase{"WithPort", "10.0.0.1:80", "10.0.0.1:80"},
                    TMalformedCase{"TrailingDot", "10.0.0.1.", "10.0.0.1."},
                    TMalformedCase{"PartOver255InRange", "10.0.256.0/24", "10.0.256.0/24"},
                    TMalformedCase{"PrefixLeadingZero", "10.0.0.0/08", "10.0.0.0/08"},
                    TMalformedCase{"PrefixZeros", "10.0.0.0/00", "10.0.0.0/00"},
                    // A number that wraps round to 8 in 32 bits.
                    TMalformedCase{"PrefixHuge", "10.0.0.0/4294967304", "10.0.0.0/4294967304"},
                    TMalformedCase{"PrefixNegative", "10.0.0.0/-8", "10.0.0.0/-8"},
                    TMalformedCase{"PrefixSign", "10.0.0.0/+8", "10.0.0.0/+8"},
                    TMalformedCase{"PrefixBlank", "10.0.0.0/ 8", "10.0.0.0/ 8"},
                    TMalformedCase{"BlankBeforePrefix", "10.0.0.0 /8", "10.0.0.0 /8"},
                    TMalformedCase{"PrefixAlone", "/8", "/8"},
                    TMalformedCase{"PrefixNotNumber", "10.0.0.0/x", "10.0.0.0/x"},
                    TMalformedCase{"Ipv4MappedIpv6", "::ffff:10.0.0.1", "::ffff:10.0.0.1"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A filter built without any text behaves like one parsed from an empty text. Nobody is stricter
// than that default, as it turns away even 127.0.0.1.
TEST(AddressFilter, DefaultAdmitsThisMachineOnlyNobodyAdmitsNoOne) {
  EXPECT_TRUE(TAddressFilter().Allows(Ip(127, 0, 0, 1)));
  EXPECT_FALSE(TAddressFilter().Allows(Ip(127, 0, 0, 2)));
  EXPECT_FALSE(TAddressFilter().Allows(Ip(203, 0, 113, 9)));
  EXPECT_TRUE(TAddressFilter::Everybody().Allows(Ip(203, 0, 113, 9)));
  EXPECT_FALSE(TAddressFilter::Nobody().Allows(Ip(127, 0, 0, 1)));
  EXPECT_FALSE(TAddressFilter::Nobody().Allows(0));
}

struct TClientsCase {
  const char* Name;
  const char* Text;
  // The exact wording expected, which has to follow any change to the texts of Clients.
  const char* Clients;
};

class AddressFilterClients : public testing::TestWithParam<TClientsCase> {};

TEST_P(AddressFilterClients, NamesWhoMayConnect) {
  EXPECT_EQ(TAddressFilter::Parse(GetParam().Text).Clients(), GetParam().Clients);
}

// The default's text also tells how to admit more addresses. A list is given back entry by entry
// in its order, with the stray blanks gone and a comma and one blank between entries.
INSTANTIATE_TEST_SUITE_P(
    Lists, AddressFilterClients,
    testing::Values(
        TClientsCase{"Empty", "", "127.0.0.1 only; set AllowedClients in Option.ini to admit the PMS's addresses"},
        TClientsCase{"Star", "*", "every address"},
        TClientsCase{"List", " 192.168.1.20 ,10.0.0.0/8", "192.168.1.20, 10.0.0.0/8"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The reverse of Ip: the highest byte comes first, a zero part is printed as 0, and no part is
// padded, so the result has the form that Parse accepts.
TEST(AddressFilter, AddressText) {
  EXPECT_EQ(TAddressFilter::AddressText(Ip(127, 0, 0, 1)), "127.0.0.1");
  EXPECT_EQ(TAddressFilter::AddressText(Ip(255, 0, 10, 200)), "255.0.10.200");
}

}  // namespace
