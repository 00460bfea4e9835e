#include "platform/HostLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

struct TNumericCase {
  const char* Host;
  bool Numeric;
};

TEST(HostLookup, AnAddressNeedsNoLookupAndANameDoes) {
  for (const TNumericCase& item : std::vector<TNumericCase>{
           {"127.0.0.1", true}, {"10.1.2.3", true}, {"::1", true}, {"fe80::1", true},
           {"localhost", false}, {"db.hotel.example", false}, {"", false}})
    EXPECT_EQ(IsNumericAddress(item.Host), item.Numeric) << item.Host;
}

TEST(HostLookup, ANameGivesItsAddressesEachOnce) {
  const auto addresses = LookUpHost("localhost", std::chrono::seconds(60));
  ASSERT_TRUE(addresses.has_value());
  EXPECT_NE(std::find(addresses->begin(), addresses->end(), "127.0.0.1"), addresses->end());
  for (const std::string& address : *addresses)
    EXPECT_EQ(std::count(addresses->begin(), addresses->end(), address), 1) << address;
}

}  // namespace
