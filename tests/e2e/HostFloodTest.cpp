// The programs' TCP ports against what is not a PMS: a web page's HTTP request, which a browser
// can send to any local port, and floods of connections that are refused.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "TempFolder.h"

namespace {

std::size_t CountStartingWith(const std::vector<std::string>& entries, const std::string& start) {
  return std::count_if(entries.begin(), entries.end(),
                       [&](const std::string& entry) { return entry.starts_with(start); });
}

struct TProgramCase {
  const char* Name;
  THostProgram Program;
  const char* Journal;  // the virtual device's journal: written on any device call
};

class HttpOnTheTcpPort : public testing::TestWithParam<TProgramCase> {};

// What a page's fetch POST sends to the port: the browser's request line and headers, then the
// body the page chose, ended by the 0x00 the page put in it.
TEST_P(HttpOnTheTcpPort, IsRefusedUnhandledWithOneLogLine) {
  THostProcess host(true, GetParam().Program);
  host.PutCard("Name=张三\nSex=男\nIdNumber=110101199001011234\n");
  ASSERT_TRUE(host.Start()) << host.StandardError();
  const std::string port = std::to_string(host.Port());
  const std::string page = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                           "\r\nOrigin: http://127.0.0.1:4000\r\nContent-Type: text/plain;charset=UTF-8\r\n"
                           "Content-Length: 12\r\n\r\n<GetGuest/>";

  for (int i = 0; i < 20; ++i) EXPECT_EQ(SendRequest(host.Port(), page), std::nullopt) << i;
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const auto entries = LogEntries(host.LogBytes());
  EXPECT_EQ(CountStartingWith(entries, "收到消息"), 0u);
  EXPECT_EQ(CountStartingWith(entries, "拒绝HTTP请求: "), 1u);
  EXPECT_FALSE(std::filesystem::exists(host.Folder() / GetParam().Journal));
}

INSTANTIATE_TEST_SUITE_P(Programs, HttpOnTheTcpPort,
                         testing::Values(TProgramCase{"Police", PoliceProgram, "image.bmp"},
                                         TProgramCase{"Doorlock", DoorlockProgram, "encoder.log"},
                                         TProgramCase{"Member", MemberProgram, "member.log"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// A client that AllowedClients does not list, connecting again and again: one line per minute,
// with the count, not one line per connection.
TEST(LogFlood, ARefusedClientGetsOneLineAMinute) {
  THostProcess host;
  ASSERT_TRUE(host.Start()) << host.StandardError();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 500; ++i) EXPECT_EQ(SendRequestFrom("127.0.0.2", host.Port(), "<GetGuest/>"), std::nullopt);
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();

  const std::size_t lines = CountStartingWith(LogEntries(host.LogBytes()), "拒绝连接: ");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 1u + static_cast<std::size_t>(minutes.count()));
}

// Started with a low soft limit of open files (as a desktop session gives programs) below a
// higher hard one: the program raises it, so that a few hundred idle peers do not shut its port.
TEST(OpenFiles, TheProgramRaisesItsSoftLimitToTheHardOne) {
  constexpr rlim_t Soft = 128;
  constexpr int Idle = 300;
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < 4 * Soft || own.rlim_cur < 2 * Idle) GTEST_SKIP() << "this machine's limit of open files is too low";
  THostProcess host;
  host.PutCard("Name=张三\nSex=男\nIdNumber=110101199001011234\n");
  host.SetOpenFileLimit(Soft);
  ASSERT_TRUE(host.Start()) << host.StandardError();
  const auto limits = host.OpenFileLimits();
  ASSERT_TRUE(limits.has_value());
  ASSERT_EQ(limits->first, limits->second);

  std::vector<TPmsSocket> idle;
  for (int i = 0; i < Idle; ++i) idle.push_back(OpenRequest(host.Port(), ""));
  const auto reply = SendRequest(host.Port(), "<GetGuest/>");
  ASSERT_TRUE(reply.has_value());
  EXPECT_NE(reply->find("<Name>张三</Name>"), std::string::npos) << *reply;
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  for (const TPmsSocket fd : idle) ReadToClose(fd);
}

// Started with soft and hard limits of open files it cannot raise, and idle TCP peers as many
// as that limit: the TCP port keeps a reserve and closes the peers beyond it, so that the web
// door still answers /status and a request already taken is served whole. A request the port
// could not take gets no reply, never the empty police reply of a read that failed for want of
// a descriptor, and the shortage is logged once the port takes connections again.
TEST(OpenFiles, IdlePeersAsManyAsTheLimitLeaveStatusAndTheRequestsTakenWorking) {
  constexpr rlim_t Limit = 384;
  constexpr std::size_t Idle = Limit;
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  // This process holds the peers' ends: it needs room for them, whatever it was started with.
  if (own.rlim_max < 2 * Limit) GTEST_SKIP() << "this machine's hard limit of open files is too low";
  rlimit raised = own;
  raised.rlim_cur = std::max<rlim_t>(own.rlim_cur, 2 * Limit);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

  THostProcess host;
  WriteFileBytes(host.Folder() / "Option.ini", "[SysOption]\r\nPolicePortNo=" + std::to_string(host.Port()) +
                                                   "\r\nPoliceWebPortNo=" + std::to_string(host.WebPort()) + "\r\n");
  host.PutCard("Name=张三\nSex=男\nIdNumber=110101199001011234\n");
  host.SetOpenFileLimit(Limit, Limit);
  ASSERT_TRUE(host.Start()) << host.StandardError();
  const uint16_t webPort = host.WebPort();
  ASSERT_TRUE(host.WaitUntilBothDoorsListen()) << host.StandardError();
  const auto limits = host.OpenFileLimits();
  ASSERT_TRUE(limits.has_value());
  ASSERT_EQ(limits->first, std::to_string(Limit));

  // Taken before the peers came; its request is made whole once they hold all they can.
  const TPmsSocket taken = OpenRequest(host.Port(), "<GetGuest/>");
  std::vector<TPmsSocket> idle;
  for (std::size_t i = 0; i < Idle; ++i) idle.push_back(OpenRequest(host.Port(), ""));
  // Connections are taken in the order they came: once the last is closed, all were handled.
  const TPmsSocket last = idle.back();
  idle.pop_back();
  EXPECT_EQ(ReadToClose(last), "");

  const std::string status = ReadToClose(OpenRequest(webPort, "GET /status HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                                  std::to_string(webPort) +
                                                                  "\r\nConnection: close\r\n\r\n"));
  EXPECT_TRUE(status.starts_with("HTTP/1.1 200 ")) << status;

  ASSERT_EQ(send(taken, "", 1, 0), 1);
  const auto takenReply = ReadReply(taken);
  ASSERT_TRUE(takenReply.has_value());
  EXPECT_NE(takenReply->find("<Name>张三</Name>"), std::string::npos) << *takenReply;
  const auto lateReply = SendRequest(host.Port(), "<GetGuest/>");
  if (lateReply) {
    EXPECT_NE(lateReply->find("<Name>张三</Name>"), std::string::npos) << *lateReply;
  }

  for (const TPmsSocket fd : idle) close(fd);
  const auto reply = SendRequest(host.Port(), "<GetGuest/>");
  ASSERT_TRUE(reply.has_value());
  EXPECT_NE(reply->find("<Name>张三</Name>"), std::string::npos) << *reply;
  EXPECT_EQ(host.Terminate(), 0) << host.StandardError();
  EXPECT_EQ(CountStartingWith(LogEntries(host.LogBytes()), "TCP port could not accept connections for "), 1u);
}

}  // namespace
