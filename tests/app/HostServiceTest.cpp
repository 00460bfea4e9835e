// The request service object of the application layer: the TCP service and the web door start
// each on their own, report what keeps them from serving, and stop within one stop wait.
#include "app/HostServiceUnit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "FakePolice.h"
#include "PmsTestClient.h"
#include "TempFolder.h"
#include "WebTestClient.h"
#include "app/HostStartupUnit.h"
#include "platform/CodePage.h"

namespace http = boost::beast::http;

namespace {

// What both doors answer to an empty request while the fake device keeps its default behaviour.
// The TCP reply has a null character after it, the web body has none.
const std::string EmptyPoliceReply = "<PoliceResponse></PoliceResponse>";

// A listening socket on 127.0.0.1 that holds a port, as another program would.
class TPortHolder {
 public:
  // sin_port stays 0, so the system picks a free port at bind, and getsockname then reads back
  // which one. The calls must run in this order, which the short-circuiting condition ensures.
  TPortHolder() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot hold a port");
    port_ = ntohs(address.sin_port);
  }
  ~TPortHolder() { close(fd_); }
  uint16_t Port() const { return port_; }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// startup_.Context points at police_, and the services are locals of the tests, so a service is
// gone before the objects it works with. startup_ is built from folder_ and must be declared after
// it.
class HostService : public testing::Test {
 protected:
  HostService() {
    startup_.Context.PoliceDevice = &police_;
    // Picked here, so that the web door's port can be told apart from it.
    startup_.SysOption.PolicePortNo = FreePort();
  }

  // The log is in the ANSI code page; converted to UTF-8, it can be searched with the literals of
  // this file.
  std::string Log() const { return AnsiToUtf8(ReadFileBytes(startup_.LogFile.FileName())); }

  // Starts the service; the text of its failure, empty when it started.
  std::string Start(THostService& service) {
    try {
      service.StartService([this](const std::string& line) { memo_.push_back(AnsiToUtf8(line)); });
      return "";
    } catch (const std::exception& error) {
      // A text here does not mean that nothing runs: when the web door fails, the TCP service
      // still serves, and tests go on using the service after a failed start.
      return error.what();
    }
  }

  TTempFolder folder_;
  THostStartup startup_{folder_.Folder()};
  TFakePolice police_;
  std::vector<std::string> memo_;
};

TEST_F(HostService, BothDoorsServeTheSameReplyAndStopTogether) {
  startup_.SysOption.PoliceWebPortNo = FreePortBeside(startup_.SysOption.PolicePortNo);
  uint16_t tcpPort = 0;
  uint16_t webPort = 0;
  {
    THostService service(startup_.Context, "ZRD700KTest");
    ASSERT_EQ(Start(service), "");
    tcpPort = service.Port();
    webPort = service.WebPort();
    EXPECT_EQ(webPort, startup_.SysOption.PoliceWebPortNo);
    // Each of the two exchanges costs one read on the device, which adds up to the 2 expected at
    // the end.
    EXPECT_EQ(TcpExchange(tcpPort, ""), EmptyPoliceReply + '\0');
    TWebClient client(webPort);
    const auto response = client.Exchange(WebRequest(http::verb::post, "/request", webPort, "", ""));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->body(), EmptyPoliceReply);
    EXPECT_NO_THROW(service.StopService());
    EXPECT_FALSE(CanConnect(tcpPort));
    EXPECT_FALSE(CanConnect(webPort));
  }
  // One line for the start and one for the stop, not one for each door. The check comes after the
  // service is destroyed, so its destructor must not report a second stop.
  EXPECT_EQ(memo_, (std::vector<std::string>{"公安接口监听服务器已经启动...", "接口监听服务器已经停止。"}));
  EXPECT_EQ(police_.Reads.load(), 2);
}

// The main window stops the service and starts it again: both doors listen on their ports again,
// on the one network the service keeps.
TEST_F(HostService, BothDoorsServeAgainAfterAStopAndAStart) {
  startup_.SysOption.PoliceWebPortNo = FreePortBeside(startup_.SysOption.PolicePortNo);
  THostService service(startup_.Context, "ZRD700KTest");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Start(service), "");
    EXPECT_EQ(service.Port(), startup_.SysOption.PolicePortNo);
    EXPECT_EQ(service.WebPort(), startup_.SysOption.PoliceWebPortNo);
    EXPECT_EQ(TcpExchange(service.Port(), ""), EmptyPoliceReply + '\0');
    TWebClient client(service.WebPort());
    const auto response = client.Exchange(WebRequest(http::verb::post, "/request", service.WebPort(), "", ""));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->body(), EmptyPoliceReply);
    EXPECT_NO_THROW(service.StopService());
    EXPECT_FALSE(CanConnect(startup_.SysOption.PolicePortNo));
    EXPECT_FALSE(CanConnect(startup_.SysOption.PoliceWebPortNo));
  }
  const std::vector<std::string> startAndStop{"公安接口监听服务器已经启动...", "接口监听服务器已经停止。"};
  std::vector<std::string> twice = startAndStop;
  twice.insert(twice.end(), startAndStop.begin(), startAndStop.end());
  EXPECT_EQ(memo_, twice);
  EXPECT_EQ(police_.Reads.load(), 4);
}

TEST_F(HostService, AWebPortInUseIsReportedAndTheTcpServiceServes) {
  const TPortHolder holder;
  startup_.SysOption.PoliceWebPortNo = holder.Port();
  startup_.SysOption.PolicePortNo = 0;  // picked while the holder holds its port
  THostService service(startup_.Context, "ZRD700KTest");
  EXPECT_EQ(Start(service), "Could not bind socket. Address and port are already in use.");
  EXPECT_EQ(service.WebPort(), 0);
  // The option holds 0 here, so the port in use can be learned from Port() alone.
  EXPECT_EQ(TcpExchange(service.Port(), ""), EmptyPoliceReply + '\0');
  EXPECT_NE(Log().find("ZRD700KTest could not listen on web port " + std::to_string(holder.Port()) +
                       ": Could not bind socket. Address and port are already in use.\r\n"),
            std::string::npos)
      << Log();
}

// Entry is the part of WebOrigins that the failure must name.
struct TOriginsCase {
  const char* Name;
  std::string WebOrigins;
  std::string Entry;
};

class HostServiceWebOrigins : public HostService, public testing::WithParamInterface<TOriginsCase> {};

TEST_P(HostServiceWebOrigins, AMalformedListKeepsTheWebDoorShut) {
  const uint16_t webPort = FreePortBeside(startup_.SysOption.PolicePortNo);
  startup_.SysOption.PoliceWebPortNo = webPort;
  startup_.SysOption.WebOrigins = GetParam().WebOrigins;
  THostService service(startup_.Context, "ZRD700KTest");
  // The file, the section and the entry, then the valid form.
  const std::string why =
      startup_.SysOption.FileName + ", [SysOption]: Invalid WebOrigins entry: " + GetParam().Entry + " (an origin";
  const std::string failure = Start(service);
  EXPECT_TRUE(failure.starts_with(why)) << failure;
  EXPECT_EQ(service.WebPort(), 0);
  EXPECT_FALSE(CanConnect(webPort));
  EXPECT_EQ(TcpExchange(service.Port(), ""), EmptyPoliceReply + '\0');
  EXPECT_NE(Log().find("ZRD700KTest opens no web door on port " + std::to_string(webPort) + ": " + why),
            std::string::npos)
      << Log();
}

// NoScheme has a well-formed entry before the bad one: the message must name the second, and the
// good first entry does not open the door.
INSTANTIATE_TEST_SUITE_P(Lists, HostServiceWebOrigins,
                         testing::Values(TOriginsCase{"Star", "*", "*"},
                                         TOriginsCase{"Path", "https://pms.example.com/desk", "https://pms.example.com/desk"},
                                         TOriginsCase{"NoScheme", "https://pms.example.com pms2.example.com",
                                                      "pms2.example.com"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HostService, NoWebPortNoWebDoor) {
  THostService service(startup_.Context, "ZRD700KTest");
  EXPECT_EQ(Start(service), "");
  EXPECT_EQ(service.WebPort(), 0);
}

// Both doors have a request on the device when the stop comes: each wait would run out, so waits
// one after the other would take twice the stop wait at least.
TEST_F(HostService, AStopWhileBothDoorsWaitOnTheDeviceSharesTheStopWait) {
  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  // Holds a read until the test releases it. The predicate lets a read that arrives after the
  // release pass without waiting for a notification. The lambda refers to locals of the test, so
  // the inner block below must end the service before they go.
  police_.Read = [&] {
    std::unique_lock guard(lock);
    released.wait(guard, [&] { return release; });
    return nullptr;
  };
  startup_.SysOption.PoliceWebPortNo = FreePortBeside(startup_.SysOption.PolicePortNo);
  {
    constexpr std::chrono::milliseconds stopWait(2000);
    THostService service(startup_.Context, "ZRD700KTest", stopWait);
    ASSERT_EQ(Start(service), "");
    // Starts with a value, so the nullopt checked later must come from the exchange itself;
    // tcpReply is set up the same way.
    std::optional<TWebResponse> response{TWebResponse{}};
    std::thread page([&] {
      TWebClient client(service.WebPort());
      response = client.Exchange(WebRequest(http::verb::post, "/request", service.WebPort(), "", "<GetGuest/>"));
    });
    std::optional<std::string> tcpReply{""};
    std::thread pms([&] { tcpReply = SendRequest(service.Port(), "<GetGuest/>"); });
    while (police_.Reads.load() < 2) std::this_thread::yield();
    // The clock starts once the device has counted two reads, one from each door, so the stop
    // meets both of them busy.
    const auto before = std::chrono::steady_clock::now();
    try {
      service.StopService();
      ADD_FAILURE() << "stopped while the device was busy";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "Terminate Thread Timeout");
    }
    // One wait for both doors, not one after the other.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2 * stopWait);
    // Joined before the release: the web client has to be let go without a response while the
    // device is still held.
    page.join();
    EXPECT_EQ(response, std::nullopt);
    {
      const std::lock_guard guard(lock);
      release = true;
    }
    // Two reads wait on this condition, one for each door, so waking a single one would leave the
    // other blocked.
    released.notify_all();
    pms.join();
    // The device call returns after the release, but its result must no longer reach the TCP
    // client.
    EXPECT_EQ(tcpReply, std::nullopt);
  }  // waits for the device's calls to end
  EXPECT_EQ(police_.Reads.load(), 2);
}

}  // namespace
