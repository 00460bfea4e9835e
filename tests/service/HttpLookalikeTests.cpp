/*
 * Checks, case by case, which requests LooksLikeHttpRequest takes for HTTP. Two signs count: a
 * first line with method, target and version, or a line that starts with a Host header in upper or
 * lower case. Text that opens with a tag is a PMS request, even if a later line starts with
 * "Host:".
 */
#include "service/HttpLookalike.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct THttpCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* Name;
  std::string Request;
  bool Http;
};

const THttpCase HttpCases[] = {
    // What a page's fetch sends to the port, up to its body's 0x00.
    {"BrowserPost",
     "POST / HTTP/1.1\r\nHost: 127.0.0.1:8885\r\nOrigin: http://127.0.0.1:4000\r\nContent-Type: text/plain\r\n\r\n"
     "<GetGuest/>",
     true},
    {"GetWithoutBody", "GET /photo HTTP/1.0\r\n\r\n", true},
    {"BareLineEnds", "PUT /x HTTP/1.1\nHost: a\n\n<R/>", true},
    {"HostHeaderAfterAnOddFirstLine", "garbage\r\nhost: 127.0.0.1\r\n\r\n<R/>", true},
    {"HostHeaderInCapitals", "x\r\nHOST: a\r\n", true},
    // What a PMS sends.
    {"DoorlockRequest", "<DoorRequest type=\"NewCard\"><RequestID>1</RequestID></DoorRequest>", false},
    {"PoliceRequest", "<GetGuest/>", false},
    {"LeadingWhiteSpace", " \r\n\t<R/>", false},
    {"Empty", "", false},
    {"XmlMentioningHttp", "<R>POST / HTTP/1.1\r\nHost: a</R>", false},
    {"GuestNamedHost", "<R><Name>\nHost: x</Name></R>", false},
    {"MethodInLowerCase", "post / HTTP/1.1\r\n", false},
    {"NoTarget", "POST  HTTP/1.1\r\n", false},
    {"NoVersion", "POST / \r\n", false},
    {"RequestLineNotFirst", "hello\r\nPOST / HTTP/1.1\r\n", false},
    {"HostInsideALine", "x-Host: a\r\n", false},
};

class HttpLookalike : public testing::TestWithParam<THttpCase> {};

TEST_P(HttpLookalike, IsToldFromAPmsRequest) { EXPECT_EQ(LooksLikeHttpRequest(GetParam().Request), GetParam().Http); }

INSTANTIATE_TEST_SUITE_P(Table, HttpLookalike, testing::ValuesIn(HttpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
