// Who may use the web door: WebOrigins as an administrator writes it, the Host a request names
// and the Origin a page sends.
#include "web/WebAccessUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Name becomes the end of the test's name, so it has to be unique in its table and made of
// letters, digits and underscores.
struct TOriginsCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Origins;
};

class WebOriginsParsing : public testing::TestWithParam<TOriginsCase> {};

// The vectors are compared element by element, so the parser has to keep the order in which the
// entries were written.
TEST_P(WebOriginsParsing, GivesTheListedOrigins) {
  EXPECT_EQ(TWebAccess::ParseOrigins(GetParam().Text), GetParam().Origins);
}

// Blanks and commas separate entries in any number and mix. BlanksAndCommas has a leading blank, a
// comma, two blanks and a closing blank with a comma, and still gives three origins and no empty
// one. A text of separators alone gives an empty list, not an error.
INSTANTIATE_TEST_SUITE_P(
    Lists, WebOriginsParsing,
    testing::Values(
        TOriginsCase{"Empty", "", {}},
        TOriginsCase{"Blank", "  , ", {}},
        TOriginsCase{"One", "https://pms.hotel.example", {"https://pms.hotel.example"}},
        TOriginsCase{"WithPort", "http://127.0.0.1:9000", {"http://127.0.0.1:9000"}},
        TOriginsCase{"BlanksAndCommas",
                     " https://pms.example.com,http://localhost:3000  http://[::1]:8080 ,",
                     {"https://pms.example.com", "http://localhost:3000", "http://[::1]:8080"}},
        TOriginsCase{"HyphenAndDigits", "https://pms-2.hotel9.cn", {"https://pms-2.hotel9.cn"}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TBadOriginCase {
  const char* Name;
  std::string Text;
  // The one entry that the message has to quote, which in the Star case is only a part of Text.
  std::string Entry;
};

// The valid form that every refusal names, for the one who mends Option.ini.
const std::string OriginForm =
    "(an origin as the browser sends it: http:// or https://, the host in lower case, a port only when it is not "
    "the scheme's default, no path and no trailing slash; for instance https://pms.example.com or "
    "http://127.0.0.1:3000)";

class WebOriginsRefused : public testing::TestWithParam<TBadOriginCase> {};

TEST_P(WebOriginsRefused, NamesTheFirstBadEntry) {
  try {
    TWebAccess::ParseOrigins(GetParam().Text);
    FAIL() << "accepted " << GetParam().Text;
  } catch (const EWebOriginsError& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid WebOrigins entry: " + GetParam().Entry + " " + OriginForm);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WebOriginsRefused,
    testing::Values(TBadOriginCase{"Star", "https://pms.example.com *", "*"},
                    TBadOriginCase{"SchemeStar", "https://*", "https://*"},
                    TBadOriginCase{"WildcardHost", "https://*.example.com", "https://*.example.com"},
                    TBadOriginCase{"Path", "https://pms.example.com/app", "https://pms.example.com/app"},
                    TBadOriginCase{"TrailingSlash", "https://pms.example.com/", "https://pms.example.com/"},
                    TBadOriginCase{"NoScheme", "pms.example.com", "pms.example.com"},
                    TBadOriginCase{"OtherScheme", "ftp://pms.example.com", "ftp://pms.example.com"},
                    TBadOriginCase{"UpperCase", "https://PMS.example.com", "https://PMS.example.com"},
                    TBadOriginCase{"DefaultPort", "https://pms.example.com:443", "https://pms.example.com:443"},
                    TBadOriginCase{"HttpDefaultPort", "http://pms.example.com:80", "http://pms.example.com:80"},
                    TBadOriginCase{"PortTooLarge", "http://pms:65536", "http://pms:65536"},
                    TBadOriginCase{"EmptyPort", "http://pms:", "http://pms:"},
                    TBadOriginCase{"Null", "null", "null"},
                    TBadOriginCase{"UserInfo", "https://user@pms.example.com", "https://user@pms.example.com"},
                    TBadOriginCase{"Query", "https://pms.example.com?x", "https://pms.example.com?x"},
                    TBadOriginCase{"EmptyHost", "https://", "https://"},
                    TBadOriginCase{"EmptyLabel", "https://pms..example", "https://pms..example"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct THostCase {
  const char* Name;
  std::string Host;
  bool Allowed;
};

class WebHostCheck : public testing::TestWithParam<THostCase> {};

// The list of origins is empty here: the allowed hosts follow from the port alone.
TEST_P(WebHostCheck, AllowsOnlyTheDoorsOwnAddress) {
  const TWebAccess access({}, 8890);
  EXPECT_EQ(access.HostAllowed(GetParam().Host), GetParam().Allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, WebHostCheck,
    testing::Values(THostCase{"Ipv4", "127.0.0.1:8890", true}, THostCase{"Localhost", "localhost:8890", true},
                    THostCase{"LocalhostUpperCase", "LocalHost:8890", true}, THostCase{"Ipv6", "[::1]:8890", true},
                    THostCase{"Missing", "", false}, THostCase{"NoPort", "127.0.0.1", false},
                    THostCase{"OtherPort", "127.0.0.1:8891", false},
                    THostCase{"RebindingName", "evil.example.com:8890", false},
                    THostCase{"LocalhostSuffix", "localhost.evil.example.com:8890", false},
                    THostCase{"OtherLoopback", "127.0.0.2:8890", false},
                    THostCase{"TrailingDot", "localhost.:8890", false}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TOriginCase {
  const char* Name;
  std::string Origin;
  bool Allowed;
};

class WebOriginCheck : public testing::TestWithParam<TOriginCase> {};

// The door's own three origins are not in the list given here; they are derived from port 8890.
TEST_P(WebOriginCheck, AllowsListedAndOwnOriginsExactly) {
  const TWebAccess access(TWebAccess::ParseOrigins("https://pms.example.com http://127.0.0.1:3000"), 8890);
  EXPECT_EQ(access.OriginAllowed(GetParam().Origin), GetParam().Allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, WebOriginCheck,
    testing::Values(TOriginCase{"Listed", "https://pms.example.com", true},
                    TOriginCase{"ListedLoopback", "http://127.0.0.1:3000", true},
                    TOriginCase{"OwnIpv4", "http://127.0.0.1:8890", true},
                    TOriginCase{"OwnLocalhost", "http://localhost:8890", true},
                    TOriginCase{"OwnIpv6", "http://[::1]:8890", true},
                    TOriginCase{"OtherScheme", "http://pms.example.com", false},
                    TOriginCase{"OtherPort", "https://pms.example.com:8443", false},
                    TOriginCase{"Subdomain", "https://evil.pms.example.com", false},
                    TOriginCase{"Suffix", "https://pms.example.com.evil.cn", false},
                    TOriginCase{"OwnHttps", "https://127.0.0.1:8890", false},
                    TOriginCase{"Null", "null", false}, TOriginCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
