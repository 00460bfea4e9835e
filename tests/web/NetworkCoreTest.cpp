// Both doors on one network: the TCP port and the web door share its thread, its handler
// threads and its stop.
#include "service/NetworkCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PmsTestClient.h"
#include "WebTestClient.h"
#include "platform/CodePage.h"
#include "service/TcpPort.h"
#include "web/WebDoorUnit.h"

namespace http = boost::beast::http;

namespace {

const std::string ListedOrigin = "http://127.0.0.1:3000";
constexpr auto Bound = std::chrono::seconds(30);

// What the handlers of both doors did, and the hold that "hold" requests wait on.
class THandlers {
 public:
  // Answers "<R>" + request + "</R>"; "hold" first waits until released.
  void Handle(TConnection& connection, const std::string& request) {
    {
      std::unique_lock guard(lock_);
      entered_.push_back(request);
      changed_.notify_all();
      if (request == "hold") changed_.wait(guard, [this] { return released_; });
    }
    connection.SendReply("<R>" + request + "</R>");
  }
  bool WaitEntered(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, Bound, [&] { return entered_.size() >= count; });
  }
  std::vector<std::string> Entered() {
    const std::lock_guard guard(lock_);
    return entered_;
  }
  void Release() {
    const std::lock_guard guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  ~THandlers() { Release(); }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> entered_;
  bool released_ = false;
};

class TWebHandler : public TMessageHandler {
 public:
  explicit TWebHandler(THandlers& handlers) : handlers_(handlers) {}
  void Handle(TConnection& connection, const std::u16string& request) override {
    handlers_.Handle(connection, Utf16ToUtf8(request));
  }

 private:
  THandlers& handlers_;
};

// Lines of the log, and whether each was written on the network's thread.
struct TLog {
  std::mutex Lock;
  std::vector<std::string> Lines;
  std::vector<bool> OnNetworkThread;
};

// A network with both doors on it, listening on ports the system picked.
struct TBothDoors {
  explicit TBothDoors(std::size_t handlerThreads = TOwnedThreads::DefaultMaxThreads)
      : Network(handlerThreads),
        Tcp(
            Network, [this](TConnection& connection, std::string_view request) {
              Handlers.Handle(connection, std::string(request));
            },
            [this](uint32_t) {
              Note("admitted");
              return true;
            }),
        Web(Network, WebSettings()) {
    Tcp.Start(0);
    Web.Start();
  }

  TWebDoorSettings WebSettings() {
    TWebDoorSettings settings;
    settings.Origins = {ListedOrigin};
    settings.NewHandler = [this] { return std::make_unique<TWebHandler>(Handlers); };
    settings.WriteLog = [this](const std::string& line) { Note(AnsiToUtf8(line)); };
    return settings;
  }

  void Note(const std::string& line) {
    const std::lock_guard guard(Log.Lock);
    Log.Lines.push_back(line);
    Log.OnNetworkThread.push_back(Network.OnNetworkThread());
  }

  // A page's request on a thread of its own; its response (none when the door closed first).
  std::thread Page(const std::string& request, std::optional<TWebResponse>& response) {
    return std::thread([this, request, &response] {
      TWebClient client(Web.Port());
      response = client.Exchange(WebRequest(http::verb::post, "/request", Web.Port(), "", request));
    });
  }
  // A PMS's request on a thread of its own; its reply (none when the port closed first).
  std::thread Pms(const std::string& request, std::optional<std::string>& reply) {
    return std::thread([this, request, &reply] { reply = SendRequest(Tcp.Port(), request); });
  }

  THandlers Handlers;
  TLog Log;
  TNetworkCore Network;
  TTcpPort Tcp;
  TWebDoor Web;
};

TEST(NetworkCore, BothDoorsDoTheirSocketWorkOnTheNetworksOneThread) {
  TBothDoors doors;
  // The port's peer check and the door's refused origin both run on the thread that reads.
  EXPECT_EQ(SendRequest(doors.Tcp.Port(), "card"), "<R>card</R>");
  TWebClient client(doors.Web.Port());
  const auto refused =
      client.Exchange(WebRequest(http::verb::post, "/request", doors.Web.Port(), "http://elsewhere.example", "x"));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->result_int(), 403u);
  const std::lock_guard guard(doors.Log.Lock);
  EXPECT_EQ(doors.Log.Lines, (std::vector<std::string>{"admitted", "拒绝网页来源: http://elsewhere.example"}));
  EXPECT_EQ(doors.Log.OnNetworkThread, (std::vector<bool>{true, true}));
}

// With one handler thread, a request of one door waits for the handler of the other.
struct TSharedPoolCase {
  const char* Name;
  bool TcpHolds;
};

class NetworkCorePool : public testing::TestWithParam<TSharedPoolCase> {};

TEST_P(NetworkCorePool, ARequestOfOneDoorWaitsForAHandlerOfTheOther) {
  TBothDoors doors(1);
  std::optional<std::string> reply;
  std::optional<TWebResponse> response;
  const bool tcpHolds = GetParam().TcpHolds;
  std::thread first = tcpHolds ? doors.Pms("hold", reply) : doors.Page("hold", response);
  ASSERT_TRUE(doors.Handlers.WaitEntered(1));
  // The holding handler runs on the network's one thread.
  EXPECT_EQ(doors.Network.Handlers().Threads(), 1u);
  std::thread second = tcpHolds ? doors.Page("next", response) : doors.Pms("next", reply);
  const auto deadline = std::chrono::steady_clock::now() + Bound;
  while (doors.Network.Handlers().Waiting() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(doors.Network.Handlers().Waiting(), 1u);
  EXPECT_EQ(doors.Handlers.Entered(), std::vector<std::string>{"hold"});
  doors.Handlers.Release();
  first.join();
  second.join();
  EXPECT_EQ(reply, tcpHolds ? "<R>hold</R>" : "<R>next</R>");
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->body(), tcpHolds ? "<R>next</R>" : "<R>hold</R>");
  EXPECT_EQ(doors.Handlers.Entered(), (std::vector<std::string>{"hold", "next"}));
}

INSTANTIATE_TEST_SUITE_P(Doors, NetworkCorePool,
                         testing::Values(TSharedPoolCase{"TcpHolds", true}, TSharedPoolCase{"WebHolds", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(NetworkCore, OneStopClosesBothDoorsAndReportsAHandlerThatOutlastsItsWait) {
  TBothDoors doors;
  std::optional<std::string> reply{""};
  std::optional<TWebResponse> response{TWebResponse{}};
  std::thread pms = doors.Pms("hold", reply);
  std::thread page = doors.Page("hold", response);
  ASSERT_TRUE(doors.Handlers.WaitEntered(2));
  const uint16_t tcpPort = doors.Tcp.Port();
  const uint16_t webPort = doors.Web.Port();

  EXPECT_FALSE(doors.Network.Stop(std::chrono::milliseconds(100)));
  // Both peers learnt at once, with no reply; neither door takes a connection any more.
  pms.join();
  page.join();
  EXPECT_EQ(reply, std::nullopt);
  EXPECT_EQ(response, std::nullopt);
  EXPECT_FALSE(doors.Tcp.Active());
  EXPECT_FALSE(CanConnect(tcpPort));
  EXPECT_FALSE(CanConnect(webPort));

  doors.Handlers.Release();
  EXPECT_TRUE(doors.Network.Stop(Bound));
  EXPECT_TRUE(doors.Web.WaitStopped(std::chrono::steady_clock::now() + Bound));
  // The port listens again on the same network.
  doors.Tcp.Start(0);
  EXPECT_EQ(SendRequest(doors.Tcp.Port(), "again"), "<R>again</R>");
}

}  // namespace
