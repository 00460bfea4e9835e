#include "service/Listener.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "DescriptorDrought.h"
#endif

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// The longest any test waits for another thread before it gives up.
constexpr auto Bound = std::chrono::seconds(60);

struct TFailureCase {
  const char* Name;
  boost::system::error_code Error;
  bool Shortage;
};

class AcceptFailure : public testing::TestWithParam<TFailureCase> {};

TEST_P(AcceptFailure, OnlyAShortageOfDescriptorsOrBuffersIsWaitedFor) {
  EXPECT_EQ(AcceptFailedForWantOfDescriptors(GetParam().Error), GetParam().Shortage);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, AcceptFailure,
    testing::Values(
        TFailureCase{"NoDescriptors", net::error::no_descriptors, true},
        TFailureCase{"NoDescriptorsInTheSystem",
                     boost::system::errc::make_error_code(boost::system::errc::too_many_files_open_in_system), true},
        TFailureCase{"NoBufferSpace", net::error::no_buffer_space, true},
        TFailureCase{"NoMemory", net::error::no_memory, true},
        TFailureCase{"ResetBeforeAccept", net::error::connection_reset, false},
        TFailureCase{"AbortedBeforeAccept", net::error::connection_aborted, false},
        TFailureCase{"Interrupted", net::error::interrupted, false},
        TFailureCase{"NetworkDown", net::error::network_down, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A listener on 127.0.0.1 with its own thread; what it takes and logs, for the test to wait for.
class TListening {
 public:
  explicit TListening(std::chrono::milliseconds shortageWait = std::chrono::milliseconds(100),
                      std::size_t descriptorReserve = 0)
      : listener_(io_, "Test door", descriptorReserve, [this](const std::string& line) { Add(lines_, line); },
                  shortageWait) {
    listener_.Listen(tcp::endpoint(net::ip::address_v4::loopback(), 0), 15);
  }
  ~TListening() {
    net::post(io_, [this] { listener_.Close(); });
    work_.reset();
    if (thread_.joinable()) thread_.join();
  }

  // Starts taking connections, each kept open with the port its peer sends from.
  void Accept() {
    net::post(io_, [this] {
      listener_.Accept([this](tcp::socket socket) {
        boost::system::error_code error;
        const tcp::endpoint peer = socket.remote_endpoint(error);
        Add(peers_, error ? uint16_t{0} : peer.port());
        taken_.push_back(std::move(socket));
      });
    });
    thread_ = std::thread([this] { io_.run(); });
  }

  // Waits until the peer that sends from port has been taken.
  bool WaitForPeer(uint16_t port) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, Bound,
                             [&] { return std::find(peers_.begin(), peers_.end(), port) != peers_.end(); });
  }
  std::vector<std::string> Lines() {
    const std::lock_guard guard(lock_);
    return lines_;
  }
  std::size_t Taken() {
    const std::lock_guard guard(lock_);
    return peers_.size();
  }
  uint16_t Port() const { return listener_.Port(); }
  const TListener& Listener() const { return listener_; }
  net::io_context& Io() { return io_; }

 private:
  template <typename T>
  void Add(std::vector<T>& values, T value) {
    {
      const std::lock_guard guard(lock_);
      values.push_back(std::move(value));
    }
    changed_.notify_all();
  }

  net::io_context io_;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work_{io_.get_executor()};
  TListener listener_;
  std::vector<tcp::socket> taken_;  // listener's thread only
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<uint16_t> peers_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

// Connections that their peers reset while they waited to be taken cost no wait: the connection
// after them is taken at once, and nothing is logged. (Linux hands such a connection over, to
// fail at its first read; Windows fails the accept itself.)
TEST(DoorListener, ConnectionsResetBeforeTheyWereTakenCostNoWait) {
  TListening listening;
  net::io_context clientIo;
  for (int i = 0; i < 10; ++i) {
    tcp::socket resetting(clientIo);
    resetting.connect({net::ip::address_v4::loopback(), listening.Port()});
    resetting.set_option(net::socket_base::linger(true, 0));
    resetting.close();  // a reset, as the connection has not been taken yet
  }
  tcp::socket next(clientIo);
  next.connect({net::ip::address_v4::loopback(), listening.Port()});
  listening.Accept();

  ASSERT_TRUE(listening.WaitForPeer(next.local_endpoint().port()));
  EXPECT_EQ(listening.Listener().ShortageWaits(), 0u);
  EXPECT_EQ(listening.Lines(), std::vector<std::string>{});
}

TEST(DoorListener, ListeningAtAPortTakenFailsAndSaysSo) {
  TListening first;
  net::io_context io;
  TListener second(io, "Test door", 0, {});
  try {
    second.Listen(tcp::endpoint(net::ip::address_v4::loopback(), first.Port()), 15);
    FAIL() << "the second listener listens";
  } catch (const EListenError& error) {
    EXPECT_TRUE(error.AddressTaken());
    EXPECT_EQ(std::string(error.what()), "Could not bind socket. Address and port are already in use.");
  }
  EXPECT_FALSE(second.Open());
}

#ifndef _WIN32
// Descriptor limits (RLIMIT_NOFILE, EMFILE) are Linux's: Windows has no per-process limit on sockets.
TEST(DoorListener, OutOfDescriptorsTriesAgainOnlyAfterEachWaitAndSaysSoOnce) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own check of a pointer opens a pipe, which fails while no descriptor is left.
  GTEST_SKIP() << "needs descriptors the sanitizers take";
#endif
  constexpr auto wait = std::chrono::milliseconds(50);
  TListening listening(wait);
  listening.Accept();
  net::io_context clientIo;
  tcp::socket client(clientIo);
  client.open(tcp::v4());
  std::chrono::steady_clock::duration shortage{};
  {
    TDescriptorDrought drought;
    ASSERT_TRUE(drought.Dry());
    const auto start = std::chrono::steady_clock::now();
    // The system completes the connection; the listener cannot take it.
    client.connect({net::ip::address_v4::loopback(), listening.Port()});
    // The shortage lasts a while, for several tries to fall in it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drought.End();
    shortage = std::chrono::steady_clock::now() - start;
  }
  ASSERT_TRUE(listening.WaitForPeer(client.local_endpoint().port()));
  // One try after each wait, and no more: a listener that tried again at once would have made
  // thousands.
  const std::size_t waits = listening.Listener().ShortageWaits();
  EXPECT_GE(waits, 1u);
  EXPECT_LE(waits, static_cast<std::size_t>(shortage / wait) + 2)
      << "in " << shortage / std::chrono::milliseconds(1) << " ms";
  const std::vector<std::string> lines = listening.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Test door could not accept connections for ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ms: Too many open files")) << lines[0];
}

// How many descriptors from first up to before end this process does not hold.
std::size_t FreeDescriptors(int first, int end) {
  std::size_t free = 0;
  for (int fd = first; fd < end; ++fd)
    if (fcntl(fd, F_GETFD) == -1) ++free;
  return free;
}

// Lowers the soft limit of open files for its lifetime.
class TLoweredOpenFileLimit {
 public:
  explicit TLoweredOpenFileLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~TLoweredOpenFileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool Lowered() const { return lowered_; }

 private:
  rlimit saved_{};
  bool lowered_ = false;
};

// Whether the other side closes the connection (within the bound), having sent nothing.
bool ClosedByItsPeer(tcp::socket& socket) {
  pollfd watched{socket.native_handle(), POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(std::chrono::milliseconds(Bound).count())) != 1) return false;
  char byte = 0;
  return recv(socket.native_handle(), &byte, 1, 0) == 0;
}

// How many descriptors this process can still open (up to most).
std::size_t DescriptorsLeft(std::size_t most) {
  std::vector<int> opened;
  for (int fd; opened.size() < most && (fd = dup(STDERR_FILENO)) >= 0;) opened.push_back(fd);
  for (const int fd : opened) close(fd);
  return opened.size();
}

// A connection that would leave fewer descriptors than the reserve is closed at once, the next
// one taken at once (no wait: the queue lost the connection closed), and the reserve stays free
// for what the process must still open. One line says so once a connection is kept again.
TEST(DoorListener, AConnectionThatWouldLeaveLessThanTheReserveIsClosedAndTheReserveKept) {
  constexpr std::size_t Reserve = 8;
  constexpr std::size_t RoomLeft = 2;  // descriptor numbers from the lowest free one, before the reserve
  constexpr std::size_t Clients = 12;  // within the listening queue
  TListening listening(std::chrono::milliseconds(100), Reserve);
  net::io_context clientIo;
  std::vector<tcp::socket> clients;
  for (std::size_t i = 0; i < Clients; ++i) {
    clients.emplace_back(clientIo);
    clients.back().connect({net::ip::address_v4::loopback(), listening.Port()});
  }
  // New descriptors take the lowest free numbers; some above it may be held (inherited ones).
  const int lowest = dup(STDERR_FILENO);
  ASSERT_GE(lowest, 0);
  close(lowest);
  const int limit = lowest + static_cast<int>(RoomLeft + Reserve);
  const std::size_t room = FreeDescriptors(lowest, limit - static_cast<int>(Reserve));
  const std::size_t reserveFree = FreeDescriptors(limit - static_cast<int>(Reserve), limit);
  std::size_t taken = 0;
  {
    TLoweredOpenFileLimit lowered(static_cast<rlim_t>(limit));
    ASSERT_TRUE(lowered.Lowered());
    listening.Accept();
    // Connections are taken in the order they came: once the last is closed, all were handled.
    ASSERT_TRUE(ClosedByItsPeer(clients.back()));
    taken = listening.Taken();
    EXPECT_EQ(DescriptorsLeft(Reserve + 1), reserveFree);
  }
  EXPECT_EQ(taken, room);
  for (std::size_t i = 0; i < taken; ++i) EXPECT_TRUE(listening.WaitForPeer(clients[i].local_endpoint().port())) << i;
  for (std::size_t i = taken; i + 1 < Clients; ++i) EXPECT_TRUE(ClosedByItsPeer(clients[i])) << i;
  EXPECT_EQ(listening.Listener().ShortageWaits(), 0u);
  EXPECT_EQ(listening.Lines(), std::vector<std::string>{});

  tcp::socket next(clientIo);
  next.connect({net::ip::address_v4::loopback(), listening.Port()});
  ASSERT_TRUE(listening.WaitForPeer(next.local_endpoint().port()));
  const std::vector<std::string> lines = listening.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Test door could not accept connections for ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ms: only the 8 descriptors kept in reserve were left")) << lines[0];
}
#endif

}  // namespace
