/*
 * Runs a real request service on a loopback port and talks to it over blocking sockets, checking
 * what a client reads back, which lines are logged and how stopping behaves. Each test picks a
 * handler that echoes, throws, blocks or queues for a device. A request ends with a zero byte and
 * the client reads until the host closes, so an empty result means a close without a reply. Tests
 * that need a connection in a certain state first wait until a later reply, a flag or a counter
 * shows it.
 */
#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Countdown.h"
#include "platform/CodePage.h"
#include "platform/DeviceLock.h"
#include "service/RequestServiceUnit.h"

namespace {

// Answers "reply to " and the request, or fails without a reply.
class TEchoHandler : public TMessageHandler {
 public:
  explicit TEchoHandler(bool fails) : fails_(fails) {}
  void Handle(TConnection& connection, const std::u16string& request) override {
    if (fails_) throw std::runtime_error("handler failed");
    SendReply(connection, "reply to " + Utf16ToAnsi(request));
  }

 private:
  const bool fails_;
};

class RequestServiceTcp : public testing::Test {
 protected:
  // Port 0 lets the system pick a free port, which Port() tells after StartService. The callbacks
  // capture the fixture, so a service must be gone before the fixture is; the tests keep theirs in
  // local variables.
  std::unique_ptr<TRequestService> NewService(uint16_t port, bool handlerFails = false) {
    return std::make_unique<TRequestService>(
        network_, port, Utf8ToAnsi(u8"公安接口监听服务器已经启动..."),
        [this, handlerFails] {
          ++handlersCreated_;
          return std::make_unique<TEchoHandler>(handlerFails);
        },
        [this](const std::string& line) { infoLines_.push_back(line); });
  }

  // A connection that sends nothing, once the service has taken it up; a closed socket when
  // that cannot be seen.
  boost::asio::ip::tcp::socket ConnectIdle(boost::asio::io_context& io, TRequestService& service);

  TNetworkCore network_;
  std::atomic<int> handlersCreated_{0};
  std::vector<std::string> infoLines_;  // main thread only
};

boost::asio::ip::tcp::endpoint Loopback(uint16_t port) { return {boost::asio::ip::address_v4::loopback(), port}; }

// Everything the host sends until it closes the connection.
std::string ReadToEnd(boost::asio::ip::tcp::socket& socket) {
  std::string reply;
  // The error is dropped because the read is meant to end in one: end of file once the host
  // closes. Whatever arrived before it stays in reply.
  boost::system::error_code ignored;
  boost::asio::read(socket, boost::asio::dynamic_buffer(reply), ignored);
  return reply;
}

// The request must bring its own zero byte; without it the service goes on waiting for the rest,
// and the read here blocks until the host closes.
std::string Exchange(uint16_t port, const std::string& request) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect(Loopback(port));
  boost::asio::write(socket, boost::asio::buffer(request));
  return ReadToEnd(socket);
}

// Polls a condition, for at most ten seconds.
template <typename TCondition>
bool Eventually(TCondition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The service must already be started and io must outlive the returned socket. The probe needs a
// handler that echoes: "reply to " is 9 characters, "later" 5, and the zero byte makes 15.
boost::asio::ip::tcp::socket RequestServiceTcp::ConnectIdle(boost::asio::io_context& io, TRequestService& service) {
  boost::asio::ip::tcp::socket socket(io);
  socket.connect(Loopback(service.Port()));
  // Connections are taken in turn: once a later one is answered, this one has been taken.
  if (Exchange(service.Port(), std::string("later\0", 6)) != std::string("reply to later\0", 15)) socket.close();
  return socket;
}

TEST_F(RequestServiceTcp, FiftyClientsAtOnceAreAllAnswered) {
  constexpr int Clients = 50;
  auto service = NewService(0);
  service->StartService();
  const uint16_t port = service->Port();
  ASSERT_NE(port, 0);

  std::vector<std::string> replies(Clients);
  TCountdown allConnected(Clients);
  std::vector<std::thread> clients;
  for (int i = 0; i < Clients; ++i)
    clients.emplace_back([&, i] {
      boost::asio::io_context io;
      boost::asio::ip::tcp::socket socket(io);
      boost::system::error_code error;
      // A connect that threw would let the exception leave the thread and end the program. The
      // error is looked at only after the countdown, since a client that returned early would
      // leave the others waiting for all fifty.
      socket.connect(Loopback(port), error);
      allConnected.ArriveAndWait();  // every client connected before any sends
      if (error) return;
      const std::string request = "client " + std::to_string(i) + '\0';
      boost::asio::write(socket, boost::asio::buffer(request), error);
      if (!error) replies[i] = ReadToEnd(socket);
    });
  for (auto& client : clients) client.join();

  for (int i = 0; i < Clients; ++i)
    EXPECT_EQ(replies[i], "reply to client " + std::to_string(i) + '\0') << "client " << i;
  EXPECT_EQ(handlersCreated_, Clients);

  EXPECT_NO_THROW(service->StopService());
  EXPECT_EQ(infoLines_, (std::vector<std::string>{Utf8ToAnsi(u8"公安接口监听服务器已经启动..."),
                                                   Utf8ToAnsi(u8"接口监听服务器已经停止。")}));
}

TEST_F(RequestServiceTcp, ChineseRequestAndReplyCrossTheWireAsUtf8) {
  auto service = NewService(0);
  service->StartService();
  // The three bytes are U+4E2D, which the handler gets as UTF-16 and returns in the ANSI code
  // page. With the prefix's 9 characters and the zero byte the reply is 13 long. Without the
  // lengths, the strings would stop before the zero byte.
  EXPECT_EQ(Exchange(service->Port(), std::string("\xE4\xB8\xAD\0", 4)),
            std::string("reply to \xE4\xB8\xAD\0", 13));
  service->StopService();
}

TEST_F(RequestServiceTcp, FailingHandlerClosesTheConnectionWithoutAByte) {
  auto service = NewService(0, true);
  service->StartService();
  EXPECT_EQ(Exchange(service->Port(), std::string("<Request/>\0", 11)), "");
  // The service goes on serving.
  EXPECT_EQ(Exchange(service->Port(), std::string("<Request/>\0", 11)), "");
  EXPECT_EQ(handlersCreated_, 2);
  service->StopService();
}

// Cannot read an empty request, or one without "<"; fails otherwise on "fail".
class TReadingHandler : public TMessageHandler {
 public:
  // The type of the exception decides what is logged: EUnreadableRequest gives a line with a
  // reason, while the runtime_error leaves the log empty. Any other request returns without a
  // reply.
  void Handle(TConnection&, const std::u16string& request) override {
    if (request.empty()) throw EUnreadableRequest("the request is not XML: no element");
    if (request == u"fail") throw std::runtime_error("the device is gone");
  }
};

struct TUnreadCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> LogLines;
};

class RequestServiceUnread : public RequestServiceTcp, public testing::WithParamInterface<TUnreadCase> {};

TEST_P(RequestServiceUnread, TheWireStaysSilentAndTheLogSaysWhy) {
  // Declared before the service so that they outlive it. The log callback may run on a
  // connection's thread, hence the lock.
  std::mutex lock;
  std::vector<std::string> lines;
  TRequestService service(
      network_, 0, "start", [] { return std::make_unique<TReadingHandler>(); }, nullptr, StopWait, {},
      [&](const std::string& line) {
        const std::lock_guard guard(lock);
        lines.push_back(line);
      });
  service.StartService();
  EXPECT_EQ(Exchange(service.Port(), GetParam().Bytes + '\0'), "");
  // Stopping waits for the connection's thread, so a line logged after the client saw the close is
  // in the list before the comparison.
  service.StopService();
  const std::lock_guard guard(lock);
  EXPECT_EQ(lines, GetParam().LogLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestServiceUnread,
    testing::Values(
        TUnreadCase{"Unreadable", "", {"The request could not be read and gets no reply: the request is not XML: no element"}},
        // GBK bytes sent by mistake: the handler gets empty text, and the bytes are the reason.
        TUnreadCase{"NotUtf8", "\xD5\xC5\xC8\xFD", {"The request could not be read and gets no reply: its bytes are not UTF-8"}},
        // A device's failure is its driver's to log.
        TUnreadCase{"OtherFailure", "fail", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RequestServiceTcp, OverLongRequestIsClosedWithoutReply) {
  auto service = NewService(0);
  service->StartService();
  EXPECT_EQ(Exchange(service->Port(), std::string(MaxRequestLength + 1, 'a') + '\0'), "");
  EXPECT_EQ(Exchange(service->Port(), std::string(MaxRequestLength, 'a') + '\0'),
            "reply to " + std::string(MaxRequestLength, 'a') + '\0');
  service->StopService();
}

TEST_F(RequestServiceTcp, StoppingClosesAConnectionStillWaitingForItsRequest) {
  auto service = NewService(0);
  service->StartService();
  boost::asio::io_context io;
  // The connection must have been taken up before the stop; one still in the system's queue would
  // not show that the service closes those it holds.
  boost::asio::ip::tcp::socket socket = ConnectIdle(io, *service);
  ASSERT_TRUE(socket.is_open());

  EXPECT_NO_THROW(service->StopService());
  EXPECT_EQ(ReadToEnd(socket), "");
  EXPECT_EQ(infoLines_.back(), Utf8ToAnsi(u8"接口监听服务器已经停止。"));
}

// Holds its connection's thread until the test lets it go.
class TBlockingHandler : public TMessageHandler {
 public:
  TBlockingHandler(std::atomic<bool>& handling, TCountdown& release, std::atomic<bool>& finished)
      : handling_(handling), release_(release), finished_(finished) {}
  void Handle(TConnection&, const std::u16string&) override {
    handling_ = true;
    release_.Wait();
    finished_ = true;
  }

 private:
  std::atomic<bool>& handling_;
  TCountdown& release_;
  std::atomic<bool>& finished_;
};

TEST_F(RequestServiceTcp, StopFailsWhenAThreadOutlastsTheWaitAndDestroyingWaitsForIt) {
  std::atomic<bool> handling{false};
  TCountdown release(1);
  std::atomic<bool> finished{false};
  auto service = std::make_unique<TRequestService>(
      network_, 0, "start", [&] { return std::make_unique<TBlockingHandler>(handling, release, finished); },
      [this](const std::string& line) { infoLines_.push_back(line); }, std::chrono::milliseconds(500));
  service->StartService();
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect(Loopback(service->Port()));
  boost::asio::write(socket, boost::asio::buffer(std::string("busy\0", 5)));
  // The stop must meet a handler that is already inside; an earlier one might find nothing busy
  // and succeed.
  ASSERT_TRUE(Eventually([&] { return handling.load(); }));

  try {
    service->StopService();
    ADD_FAILURE() << "StopService did not fail";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Terminate Thread Timeout");
  }
  // The stop ended in the error: no stop line.
  EXPECT_EQ(infoLines_, std::vector<std::string>{"start"});
  EXPECT_FALSE(finished);

  // The order matters: the destructor waits for the handler's thread, so a reset before the
  // release would block forever.
  release.CountDown();
  service.reset();
  EXPECT_TRUE(finished) << "the service went before its connection's thread";
}

TEST_F(RequestServiceTcp, PortInUseFailsToStartAfterTheStartLine) {
  auto first = NewService(0);
  first->StartService();
  auto second = NewService(first->Port());
  EXPECT_THROW(second->StartService(), std::runtime_error);
  // Two start lines, because the second service writes its own before it tries the port. They are
  // compared before the first service stops, which would add a stop line.
  EXPECT_EQ(infoLines_, (std::vector<std::string>{Utf8ToAnsi(u8"公安接口监听服务器已经启动..."),
                                                   Utf8ToAnsi(u8"公安接口监听服务器已经启动...")}));
  first->StopService();
}

TEST_F(RequestServiceTcp, DestroyingARunningServiceEndsItsConnections) {
  auto service = NewService(0);
  service->StartService();
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket = ConnectIdle(io, *service);
  ASSERT_TRUE(socket.is_open());

  // The destructor alone has to close the connection here, without StopService. The socket belongs
  // to the test's own io_context, so it can still be read once the service is gone.
  service.reset();
  EXPECT_EQ(ReadToEnd(socket), "");
}

// The device as a handler uses it: "hold" keeps it until released; any other request uses it
// only when its PMS still waits, and is recorded. The connections of the requests waiting for it
// are kept by request, so that a test can see what each one's handler will see.
struct TDevice {
  TDevice() {
    Lock.ObserveWaits([this] { ++LockWaiters; });
  }
  TDeviceLock Lock;
  // Calls that found the lock held and wait for it.
  std::atomic<int> LockWaiters{0};
  std::atomic<bool> Held{false};
  TCountdown Release{1};
  std::mutex CallsLock;
  // Entries stay when a handler ends, so a pointer may be followed only while its handler is known
  // to be blocked on the device.
  std::map<std::string, TConnection*> Waiting;
  std::vector<std::string> Calls;

  std::size_t WaitingCount() {
    const std::lock_guard guard(CallsLock);
    return Waiting.size();
  }
  bool WaiterSeesItsPeerGone(const std::string& request) {
    const std::lock_guard guard(CallsLock);
    return Waiting.at(request)->PeerClosed();
  }
};

class TDeviceHandler : public TMessageHandler {
 public:
  explicit TDeviceHandler(TDevice& device) : device_(device) {}
  void Handle(TConnection& connection, const std::u16string& request) override {
    const std::string text = Utf16ToAnsi(request);
    if (text != "hold") {
      const std::lock_guard guard(device_.CallsLock);
      device_.Waiting.emplace(text, &connection);
    }
    // The callback tells whether the call is still wanted. The result lives to the end of Handle,
    // so the device stays taken through the wait for Release and the reply.
    const auto hold = device_.Lock.ForCardCall([&connection] { return !connection.PeerClosed(); });
    {
      // The block frees CallsLock before the wait below. Held longer, it would block the test in
      // WaitingCount or WaiterSeesItsPeerGone, and the test could never get as far as opening
      // Release.
      const std::lock_guard guard(device_.CallsLock);
      device_.Calls.push_back(text);
    }
    if (text == "hold") {
      // Set with the device's lock already taken, so requests sent after the test has seen it are
      // bound to queue.
      device_.Held = true;
      device_.Release.Wait();
    }
    SendReply(connection, "done " + text);
  }

 private:
  TDevice& device_;
};

TEST_F(RequestServiceTcp, ARequestWhosePmsLeftWhileItWaitedForTheDeviceIsNotCarriedOut) {
  TDevice device;
  TRequestService service(network_, 0, "start", [&device] { return std::make_unique<TDeviceHandler>(device); }, {});
  service.StartService();
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket holder(io);
  holder.connect(Loopback(service.Port()));
  boost::asio::write(holder, boost::asio::buffer(std::string("hold\0", 5)));
  ASSERT_TRUE(Eventually([&] { return device.Held.load(); }));
  boost::asio::ip::tcp::socket leaving(io);
  leaving.connect(Loopback(service.Port()));
  boost::asio::write(leaving, boost::asio::buffer(std::string("left\0", 5)));
  boost::asio::ip::tcp::socket staying(io);
  staying.connect(Loopback(service.Port()));
  boost::asio::write(staying, boost::asio::buffer(std::string("stayed\0", 7)));
  // Both handlers wait for the device's lock (not only reached their handler).
  ASSERT_TRUE(Eventually([&] { return device.WaitingCount() == 2 && device.LockWaiters.load() == 2; }));
  leaving.close();
  // The device comes free only once the port's own read has seen the close (its handler, still
  // blocked on the device, holds its connection until then).
  EXPECT_TRUE(Eventually([&] { return device.WaiterSeesItsPeerGone("left"); }));
  EXPECT_FALSE(device.WaiterSeesItsPeerGone("stayed"));
  device.Release.CountDown();
  EXPECT_EQ(ReadToEnd(holder), std::string("done hold\0", 10));
  EXPECT_EQ(ReadToEnd(staying), std::string("done stayed\0", 12));
  // Stopping first lets the thread of "left" finish, so a call it made after all would be recorded
  // before the comparison.
  service.StopService();
  const std::lock_guard guard(device.CallsLock);
  EXPECT_EQ(device.Calls, (std::vector<std::string>{"hold", "stayed"}));
}

}  // namespace
