// A PMS reads a reply up to its first 0x00. A character reference to 0 in a request (which XML
// does not allow) must never put that byte into a reply or a device file: the door lock and
// member programs take such a request as one they cannot read, and go on serving.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DoorlockDesk.h"
#include "HostProcess.h"

namespace {

struct TZeroCase {
  const char* Name;
  const THostProgram* Program;
  std::string Request;
  // A request the program serves, to show it goes on serving.
  std::string Served;
};

const std::string MemberRead = R"(<Request type="ReadMemberCard"><a/><Flag>1</Flag></Request>)";
const std::string DoorlockRead = R"(<Request type="ReadCard"/>)";

class ZeroReference : public testing::TestWithParam<TZeroCase> {};

TEST_P(ZeroReference, NoReplyHoldsAZeroByteBeforeItsEnd) {
  const TZeroCase& zeroCase = GetParam();
  THostProcess host(true, *zeroCase.Program);
  ASSERT_TRUE(host.Start()) << host.StandardError();

  const std::string received = TcpExchange(host.Port(), zeroCase.Request);
  const std::size_t zero = received.find('\0');
  EXPECT_TRUE(zero == std::string::npos || zero + 1 == received.size())
      << "a 0x00 at " << zero << " of " << received.size() << " bytes: " << received.substr(0, zero);
  EXPECT_EQ(received, "") << "a request holding a reference to 0 cannot be read";

  const std::string served = TcpExchange(host.Port(), zeroCase.Served);
  ASSERT_FALSE(served.empty());
  EXPECT_EQ(served.find('\0'), served.size() - 1);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  for (const char* deviceFile : {"member.txt", "encoder.txt"}) {
    if (std::filesystem::exists(host.Folder() / deviceFile)) {
      EXPECT_EQ(ReadFileBytes(host.Folder() / deviceFile).find('\0'), std::string::npos) << deviceFile;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ZeroReference,
    testing::Values(
        TZeroCase{"MemberCardNumber", &MemberProgram,
                  R"(<Request type="WriteMemberCard"><a/><CardNo>8&#0;</CardNo><b/><c/><d/></Request>)", MemberRead},
        TZeroCase{"MemberHexadecimalInAValue", &MemberProgram,
                  R"(<Request type="WriteMemberCard"><a/><CardNo>8</CardNo><b>&#x0;</b><c/><d/></Request>)",
                  MemberRead},
        TZeroCase{"MemberLeadingZerosInTheType", &MemberProgram,
                  R"(<Request type="ReadMemberCard&#000;"><a/><Flag>1</Flag></Request>)", MemberRead},
        TZeroCase{"DoorlockRoomCode", &DoorlockProgram, IssueRequest({.RoomCode = "1&#0;", .GuestName = "Zhang"}), DoorlockRead},
        TZeroCase{"DoorlockGuestName", &DoorlockProgram, IssueRequest({.RoomCode = "101", .GuestName = "&#x00;"}), DoorlockRead},
        TZeroCase{"DoorlockInTheType", &DoorlockProgram, R"(<Request type="ReadCard&#0;"/>)", DoorlockRead}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
