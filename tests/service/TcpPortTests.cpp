#include "service/TcpPort.h"

#include "platform/OwnedThreads.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "DescriptorDrought.h"
#endif

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>  // after Boost.Asio, which includes Winsock first
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "PmsTestClient.h"
#include "ThreadCount.h"

namespace {

using namespace std::string_literals;


// The longest any test waits for another thread before it gives up.
constexpr auto Bound = std::chrono::seconds(60);

boost::asio::io_context& ClientIo() {
  static boost::asio::io_context io;
  return io;
}

// A PMS stand-in: one blocking connection to the port on the loopback address.
class TClient {
 public:
  explicit TClient(uint16_t port) : socket_(ClientIo()) {
    socket_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
  }

  // A host that has already closed the connection is no error here.
  void Send(std::string_view bytes) {
    boost::system::error_code ignored;
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()), ignored);
  }
  void EndSending() { socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_send); }
  void Close() { socket_.close(); }

  // Every byte until the host closes the connection.
  std::string ReadToEnd() {
    std::string data;
    boost::system::error_code error;
    boost::asio::read(socket_, boost::asio::dynamic_buffer(data), error);
    return data;
  }

 private:
  boost::asio::ip::tcp::socket socket_;
};

// What the handlers report, in the order they report it.
template <typename T>
class TReports {
 public:
  void Add(T value) {
    {
      const std::lock_guard guard(lock_);
      values_.push_back(std::move(value));
    }
    changed_.notify_all();
  }
  bool WaitForCount(std::size_t count) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, Bound, [&] { return values_.size() >= count; });
  }
  std::vector<T> Values() {
    const std::lock_guard guard(lock_);
    return values_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<T> values_;
};

// Holds handlers back until the test opens it; opens itself when the test ends early,
// so that no thread is left waiting.
class TGate {
 public:
  ~TGate() { Open(); }
  void Open() {
    if (!opened_) promise_.set_value();
    opened_ = true;
  }
  void Wait() const { future_.wait(); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> future_ = promise_.get_future().share();
  bool opened_ = false;
};

using TRequest = std::optional<std::string>;

// Reports the request and answers "ok" (which the port ends with a 0x00).
TTcpPort::TExecute Answering(TReports<TRequest>& reports) {
  return [&reports](TConnection& connection, std::string_view request) {
    reports.Add(std::string(request));
    connection.SendReply("ok");
  };
}

struct TWireCase {
  const char* Name;
  std::vector<std::string> Arrivals;
  bool EndSending;
  TRequest Expected;
};

const TWireCase WireCases[] = {
    {"Whole", {"hello\0"s}, false, "hello"},
    {"Empty", {"\0"s}, false, ""},
    {"Split", {"he", "ll", "o\0"s}, false, "hello"},
    {"Utf8BytesAsTheyCame", {"\xE4\xB8\x3C\0"s}, false, "\xE4\xB8\x3C"},
    {"Longest", {std::string(MaxRequestLength, 'x') + "\0"s}, false, std::string(MaxRequestLength, 'x')},
    {"LongestSplit", {std::string(10000, 'x'), std::string(MaxRequestLength - 10000, 'x'), "\0"s}, false,
     std::string(MaxRequestLength, 'x')},
    {"OneByteTooLong", {std::string(MaxRequestLength + 1, 'x') + "\0"s}, false, std::nullopt},
    {"TooLongWithoutZero", {std::string(20000, 'x')}, false, std::nullopt},
    {"PeerEndsSendingAfterItsRequest", {"hello\0"s}, true, "hello"},
    {"PeerEndsMidRequest", {"abc"}, true, std::nullopt},
    {"PeerEndsBeforeSending", {}, true, std::nullopt},
    {"BackToBackOnlyFirst", {"first\0second\0"s}, false, "first"},
};

class ListenerWire : public testing::TestWithParam<TWireCase> {};

TEST_P(ListenerWire, ReadsOneRequest) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  listener.Start(0);
  ASSERT_NE(listener.Port(), 0);

  TClient client(listener.Port());
  for (const std::string& arrival : GetParam().Arrivals) client.Send(arrival);
  if (GetParam().EndSending) client.EndSending();

  EXPECT_EQ(client.ReadToEnd(), GetParam().Expected ? "ok\0"s : ""s);
  // A request that never became whole reaches no handler.
  if (GetParam().Expected) {
    ASSERT_TRUE(reports.WaitForCount(1));
  }
  EXPECT_TRUE(listener.Stop());
  EXPECT_EQ(reports.Values(), GetParam().Expected ? std::vector<TRequest>{GetParam().Expected} : std::vector<TRequest>{});
}

INSTANTIATE_TEST_SUITE_P(Table, ListenerWire, testing::ValuesIn(WireCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Listener, ALongRequestThatArrivedWholeBeforeItsConnectionWasTakenIsRead) {
  // The port's thread is held in the peer check until the whole request has arrived, so that
  // the connection, once taken, has more bytes waiting than one read takes and no later
  // arrival to announce them.
  TGate accepting;
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports), [&accepting](uint32_t) {
    accepting.Wait();
    return true;
  });
  listener.Start(0);

  TClient client(listener.Port());
  client.Send(std::string(MaxRequestLength, 'x') + "\0"s);
  accepting.Open();

  ASSERT_TRUE(reports.WaitForCount(1));
  EXPECT_EQ(client.ReadToEnd(), "ok\0"s);
  EXPECT_EQ(reports.Values(), std::vector<TRequest>{std::string(MaxRequestLength, 'x')});
}

TEST(Listener, AFailingConnectionLeavesTheListenerServing) {
  TReports<TRequest> reports;
  const auto answer = Answering(reports);
  TNetworkCore network;
  TTcpPort listener(network, [&](TConnection& connection, std::string_view request) {
    if (request == "fail") throw std::runtime_error("handler failed");
    reports.Add(std::string(request));
    connection.SendReply("ok");
  });
  listener.Start(0);

  TClient failing(listener.Port());
  failing.Send("fail\0"s);
  EXPECT_EQ(failing.ReadToEnd(), "");  // closed without a reply

  TClient next(listener.Port());
  next.Send("next\0"s);
  EXPECT_EQ(next.ReadToEnd(), "ok\0"s);
  EXPECT_EQ(reports.Values(), std::vector<TRequest>{"next"});
}

TEST(Listener, HandlerThatLeavesTheConnectionOpenStillClosesIt) {
  TNetworkCore network;
  TTcpPort listener(network, [](TConnection&, std::string_view) {});
  listener.Start(0);
  TClient client(listener.Port());
  client.Send("x\0"s);
  EXPECT_EQ(client.ReadToEnd(), "");
}

#ifndef _WIN32
// Windows has no SIGPIPE: a send to a peer that has gone fails with an error there.
TEST(Listener, AReplyToAPeerThatHasGoneDoesNotEndTheProgram) {
  // The default action of SIGPIPE ends the program; sending to a peer that left must not raise it.
  struct sigaction defaultAction {}, previous{};
  defaultAction.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &defaultAction, &previous);

  TReports<std::string> reports;
  TGate peerGone;
  TNetworkCore network;
  TTcpPort listener(network, [&](TConnection& connection, std::string_view request) {
    if (request == "leaving") {
      reports.Add("entered");
      peerGone.Wait();
    }
    try {
      connection.SendReply(std::string(4 * 1024 * 1024, 'r'));
    } catch (const std::system_error&) {
      // The port may already know that the peer has gone.
    }
    reports.Add(std::string(request));
  });
  listener.Start(0);
  {
    TClient client(listener.Port());
    client.Send("leaving\0"s);
    ASSERT_TRUE(reports.WaitForCount(1));
    client.Close();
  }
  peerGone.Open();
  ASSERT_TRUE(reports.WaitForCount(2));

  TClient next(listener.Port());
  next.Send("next\0"s);
  EXPECT_EQ(next.ReadToEnd().size(), 4u * 1024 * 1024 + 1);
  EXPECT_TRUE(listener.Stop());
  sigaction(SIGPIPE, &previous, nullptr);
}
#endif

// After its request the PMS waits for the reply: the handler can tell whether it is still
// there, as the port's own reads see it.
TEST(Listener, PeerClosedTellsAPmsThatHasGoneFromOneThatWaits) {
  TReports<std::string> reports;
  TGate clientDone;
  TNetworkCore network;
  TTcpPort listener(network, [&](TConnection& connection, std::string_view) {
    reports.Add(connection.PeerClosed() ? "gone" : "waits");
    clientDone.Wait();
    // The end of the peer's stream arrives a moment after its close.
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    while (!connection.PeerClosed() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    reports.Add(connection.PeerClosed() ? "gone" : "waits");
  });
  listener.Start(0);
  TClient client(listener.Port());
  client.Send("x\0"s);
  ASSERT_TRUE(reports.WaitForCount(1));
  client.Close();
  clientDone.Open();

  ASSERT_TRUE(reports.WaitForCount(2));
  EXPECT_EQ(reports.Values(), (std::vector<std::string>{"waits", "gone"}));
  EXPECT_TRUE(listener.Stop());
}

TEST(Listener, StopClosesAConnectionStillWaitingForItsRequest) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  listener.Start(0);
  TClient waiting(listener.Port());
  waiting.Send("no zero yet");
  // Connections are taken in turn: once a later one is served, the first has been taken.
  TClient served(listener.Port());
  served.Send("served\0"s);
  EXPECT_EQ(served.ReadToEnd(), "ok\0"s);

  EXPECT_TRUE(listener.Stop());
  EXPECT_FALSE(listener.Active());
  EXPECT_EQ(listener.Port(), 0);
  EXPECT_EQ(waiting.ReadToEnd(), "");
  EXPECT_EQ(reports.Values(), std::vector<TRequest>{"served"});
}

TEST(Listener, StopReportsAHandlerStillBusyAfterTheWait) {
  TReports<std::string> reports;
  TGate release;
  TNetworkCore network;
  TTcpPort listener(network, [&](TConnection& connection, std::string_view) {
    reports.Add("entered");
    release.Wait();
    try {
      connection.SendReply("late");
      reports.Add("wrote");
    } catch (const std::system_error&) {
      reports.Add("write failed");
    }
  });
  listener.Start(0);
  TClient client(listener.Port());
  client.Send("x\0"s);
  ASSERT_TRUE(reports.WaitForCount(1));

  EXPECT_FALSE(listener.Stop(std::chrono::milliseconds(20)));
  EXPECT_FALSE(listener.Active());

  release.Open();
  listener.JoinAll();
  // Stop closed the connection, so the busy handler's late reply could not go out.
  EXPECT_EQ(reports.Values(), (std::vector<std::string>{"entered", "write failed"}));
  EXPECT_EQ(client.ReadToEnd(), "");
}

TEST(Listener, DestructionClosesConnectionsAndWaitsForHandlers) {
  TReports<std::string> reports;
  TNetworkCore network;
  auto listener = std::make_unique<TTcpPort>(network, [&](TConnection& connection, std::string_view) {
    reports.Add("entered");
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    while (!connection.PeerClosed() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    reports.Add(connection.PeerClosed() ? "closed" : "still open");
  });
  listener->Start(0);
  TClient client(listener->Port());
  client.Send("x\0"s);
  ASSERT_TRUE(reports.WaitForCount(1));
  listener.reset();
  EXPECT_EQ(reports.Values(), (std::vector<std::string>{"entered", "closed"}));
}

// Handlers that hold their connections until a whole crowd of them is inside at the same time;
// crowds come one after another.
class TCrowd {
 public:
  explicit TCrowd(int size) : size_(size) {}

  TTcpPort::TExecute Execute() {
    return [this](TConnection& connection, std::string_view request) {
      accepted_.Add(true);
      bool together;
      {
        std::unique_lock guard(lock_);
        const int crowdEnd = (inside_ / size_ + 1) * size_;
        ++inside_;
        arrived_.notify_all();
        together = arrived_.wait_for(guard, Bound, [&] { return inside_ >= crowdEnd; });
      }
      connection.SendReply((together ? "together:" : "alone:") + std::string(request));
    };
  }

  // Sends one crowd and checks that all of its connections were served at the same time.
  void Send(uint16_t port) {
    // One connection after the other has been taken up, so that the backlog of 15 never
    // overflows and no connect waits for the client's SYN to be sent again.
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < size_; ++i) {
      clients.push_back(std::make_unique<TClient>(port));
      clients.back()->Send("request " + std::to_string(i) + "\0"s);
      ASSERT_TRUE(accepted_.WaitForCount(static_cast<std::size_t>(sent_ + i + 1)));
    }
    sent_ += size_;
    for (int i = 0; i < size_; ++i)
      EXPECT_EQ(clients[i]->ReadToEnd(), "together:request " + std::to_string(i) + "\0"s);
  }

 private:
  const int size_;
  int sent_ = 0;
  TReports<bool> accepted_;
  std::mutex lock_;
  std::condition_variable arrived_;
  int inside_ = 0;
};

// As many handlers run at once as there are handler threads; more wait in turn (below).
TEST(Listener, ServesAsManyConnectionsAtOnceAsItHasHandlerThreads) {
  TCrowd crowd(static_cast<int>(TOwnedThreads::DefaultMaxThreads));
  TNetworkCore network;
  TTcpPort listener(network, crowd.Execute());
  listener.Start(0);
  crowd.Send(listener.Port());
  EXPECT_TRUE(listener.Stop());
}

TEST(Listener, ThreadsKeptFromOneCrowdServeTheNextTogether) {
  TCrowd crowd(static_cast<int>(TOwnedThreads::DefaultMaxThreads));
  TNetworkCore network;
  TTcpPort listener(network, crowd.Execute());
  listener.Start(0);
  crowd.Send(listener.Port());
  crowd.Send(listener.Port());
  // The waiting threads end when the listener stops.
  EXPECT_TRUE(listener.Stop());
}

TEST(Listener, ConnectionsOneAfterAnotherAreEachServed) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  listener.Start(0);
  for (int i = 0; i < 50; ++i) {
    TClient client(listener.Port());
    client.Send("request " + std::to_string(i) + "\0"s);
    EXPECT_EQ(client.ReadToEnd(), "ok\0"s);
  }
  ASSERT_TRUE(reports.WaitForCount(50));
  EXPECT_TRUE(listener.Stop());
}

TEST(Listener, StartOnAPortInUseFailsWithAReadableText) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort first(network, Answering(reports));
  first.Start(0);
  TTcpPort second(network, Answering(reports));
  try {
    second.Start(first.Port());
    FAIL() << "the second listener started";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(second.Active());

  TClient client(first.Port());  // the first goes on serving
  client.Send("still here\0"s);
  EXPECT_EQ(client.ReadToEnd(), "ok\0"s);
}

// The PMS client that the program-level tests use, on this system's sockets.
TEST(Listener, ServesThePmsTestClient) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  listener.Start(0);
  const uint16_t port = listener.Port();
  EXPECT_TRUE(CanConnect(port));
  EXPECT_EQ(SendRequest(port, "hello"), "ok");
  EXPECT_EQ(SendBytes(port, "no zero"), std::nullopt);
  EXPECT_EQ(TcpExchange(port, "again"), "ok\0"s);
  EXPECT_TRUE(listener.Stop());
  EXPECT_FALSE(CanConnect(port));
  EXPECT_EQ(TcpExchange(port, "gone"), "");
  // A connection that ended before its 0x00 reached no handler.
  EXPECT_EQ(reports.Values(), (std::vector<TRequest>{"hello", "again"}));
}

// Another program listening at the loopback address alone: the port on all addresses must not
// start beside it, or the PMS's connections to 127.0.0.1 would reach that program.
TEST(Listener, StartBesideAnotherProgramOnTheLoopbackAddressFails) {
  boost::asio::ip::tcp::acceptor holder(ClientIo());
  holder.open(boost::asio::ip::tcp::v4());
  holder.bind({boost::asio::ip::address_v4::loopback(), 0});
  holder.listen(1);
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  try {
    listener.Start(holder.local_endpoint().port());
    FAIL() << "the listener started beside another program's";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(listener.Active());
}

TEST(Listener, StartsAgainAfterStop) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  listener.Start(0);
  EXPECT_THROW(listener.Start(0), std::runtime_error);
  EXPECT_TRUE(listener.Stop());
  listener.Start(0);
  EXPECT_TRUE(listener.Active());
  TClient client(listener.Port());
  client.Send("again\0"s);
  EXPECT_EQ(client.ReadToEnd(), "ok\0"s);
}


TEST(Listener, ConnectionsWaitingForTheirRequestHoldNoThread) {
  TReports<TRequest> reports;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports));
  listener.Start(0);
  TClient first(listener.Port());
  first.Send("first\0"s);
  EXPECT_EQ(first.ReadToEnd(), "ok\0"s);
  const int before = ThreadCount();
  ASSERT_GT(before, 0);

  std::vector<std::unique_ptr<TClient>> waiting;
  for (int i = 0; i < 200; ++i) {
    waiting.push_back(std::make_unique<TClient>(listener.Port()));
    waiting.back()->Send("half a request");
    // Connections are taken in turn: once a later one is served, every waiting one has been
    // taken. Served every ten, so that the backlog never overflows.
    if (i % 10 == 9) {
      TClient served(listener.Port());
      served.Send("served\0"s);
      EXPECT_EQ(served.ReadToEnd(), "ok\0"s);
    }
  }
  EXPECT_LT(ThreadCount(), before + 10);
  EXPECT_TRUE(listener.Stop());
  for (const auto& client : waiting) EXPECT_EQ(client->ReadToEnd(), "");
}

// Enough descriptors for both ends of count connections, where the system limits them per
// process: the soft limit is raised towards the hard one and put back after.
class TDescriptorsFor {
 public:
  explicit TDescriptorsFor(std::size_t count) {
#ifndef _WIN32
    getrlimit(RLIMIT_NOFILE, &saved_);
    const rlim_t needed = 2 * count + 200;
    if (saved_.rlim_cur != RLIM_INFINITY && saved_.rlim_cur < needed) {
      rlimit raised = saved_;
      raised.rlim_cur = saved_.rlim_max == RLIM_INFINITY ? needed : std::min<rlim_t>(needed, saved_.rlim_max);
      enough_ = raised.rlim_cur == needed && setrlimit(RLIMIT_NOFILE, &raised) == 0;
      changed_ = enough_;
    }
#endif
  }
  ~TDescriptorsFor() {
#ifndef _WIN32
    if (changed_) setrlimit(RLIMIT_NOFILE, &saved_);
#endif
  }
  bool Enough() const { return enough_; }

 private:
#ifndef _WIN32
  rlimit saved_{};
  bool changed_ = false;
#endif
  bool enough_ = true;
};

TEST(Listener, AThousandRequestsWaitingForHandlersHoldABoundedNumberOfThreads) {
  // Threads a sanitizer's runtime may start meanwhile, besides the program's own.
  constexpr int RuntimeThreads = 4;
  constexpr std::size_t Requests = 1000;
  const TDescriptorsFor descriptors(Requests);
  if (!descriptors.Enough()) GTEST_SKIP() << "the hard descriptor limit is below two per connection";
  TGate gate;
  std::mutex lock;
  std::size_t entered = 0;
  TNetworkCore network;
  TTcpPort listener(network, [&](TConnection& connection, std::string_view) {
    {
      const std::lock_guard guard(lock);
      ++entered;
    }
    gate.Wait();
    connection.SendReply("ok");
  });
  listener.Start(0);
  const int before = ThreadCount();
  ASSERT_GT(before, 0);
  // Every request the port has read is either with a running handler or waiting for a thread.
  const auto handedIn = [&] {
    std::size_t running = 0;
    {
      const std::lock_guard guard(lock);
      running = entered;
    }
    return running + network.Handlers().Waiting();
  };
  const auto allHandedIn = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + Bound;
    while (handedIn() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };

  std::vector<std::unique_ptr<TClient>> clients;
  for (std::size_t i = 1; i <= Requests; ++i) {
    clients.push_back(std::make_unique<TClient>(listener.Port()));
    clients.back()->Send("wait\0"s);
    // In steps, so that the backlog never overflows.
    if (i % 10 == 0) {
      ASSERT_TRUE(allHandedIn(i));
    }
  }
  EXPECT_EQ(handedIn(), Requests);
  EXPECT_EQ(network.Handlers().Waiting(), Requests - TOwnedThreads::DefaultMaxThreads);
  EXPECT_LE(ThreadCount(), before + static_cast<int>(TOwnedThreads::DefaultMaxThreads) + RuntimeThreads);

  gate.Open();
  for (const auto& client : clients) EXPECT_EQ(client->ReadToEnd(), "ok\0"s);
  EXPECT_EQ(handedIn(), Requests);
}

#ifndef _WIN32
// Descriptor limits (RLIMIT_NOFILE, EMFILE) are Linux's: Windows has no per-process limit on sockets.
TEST(Listener, OutOfDescriptorsWaitsWithOneLogLineAndServesAfter) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own check of a pointer opens a pipe, which fails while no descriptor is left,
  // and reports the retry timer's executor as a bad object now and then.
  GTEST_SKIP() << "needs descriptors the sanitizers take";
#endif
  TReports<TRequest> reports;
  TReports<std::string> log;
  TNetworkCore network;
  TTcpPort listener(network, Answering(reports), {}, [&log](const std::string& line) { log.Add(line); });
  listener.Start(0);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  const sockaddr_in address = LoopbackAddress(listener.Port());
  {
    TDescriptorDrought drought;
    ASSERT_TRUE(drought.Dry());
    // The system completes the connection; the port cannot take it.
    ASSERT_EQ(connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(send(client, "x\0", 2, 0), 2);
    // Several retries fall in this time; one line says so once the log can be written again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drought.End();
  }
  std::string reply;
  char buffer[64];
  for (ssize_t n; (n = recv(client, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  close(client);
  EXPECT_EQ(reply, "ok\0"s);
  EXPECT_TRUE(listener.Stop());
  const std::vector<std::string> lines = log.Values();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("TCP port could not accept connections for ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ms: Too many open files")) << lines[0];
}
#endif

}  // namespace
