#pragma once
// What the web door's connections share: the settings, who may call, the network (the one thread
// that runs every connection's socket work and the threads that run handlers, both shared with the
// TCP port), and the count of what is still open, so that stopping can close everything and wait
// for it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/rate_policy.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "service/Connection.h"
#include "service/Listener.h"
#include "service/NetworkCore.h"
#include "service/LogLineLimit.h"
#include "web/WebAccessUnit.h"
#include "web/WebDoorUnit.h"

// Counts the bytes a connection has received, so that a WebSocket can tell a message that never
// ends (endless empty fragments) from a page that sends nothing. Limits nothing.
class TReceivedBytes {
 public:
  std::size_t Count() const { return received_; }

 private:
  friend class boost::beast::rate_policy_access;
  static constexpr std::size_t All = (std::numeric_limits<std::size_t>::max)();
  std::size_t available_read_bytes() const noexcept { return All; }
  std::size_t available_write_bytes() const noexcept { return All; }
  void transfer_read_bytes(std::size_t bytes) noexcept { received_ += bytes; }
  void transfer_write_bytes(std::size_t) const noexcept {}
  void on_timer() const noexcept {}

  std::size_t received_ = 0;
};

// The socket of every web connection, HTTP and then perhaps WebSocket.
using TWebStream = boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor, TReceivedBytes>;

// A connection of the door, closed by the door when it stops or when a new connection takes its
// place at the cap. Made, used and destroyed on the network's thread.
class TWebSession {
 public:
  explicit TWebSession(TWebDoor::TImpl& door);
  virtual ~TWebSession();
  TWebSession(const TWebSession&) = delete;
  TWebSession& operator=(const TWebSession&) = delete;

  // Closes the socket: every pending operation ends with an error, and a request of this
  // connection that has not started is not carried out. Network's thread only.
  virtual void Close() = 0;
  // Whether it only waits for its peer's next request or message: none is being read, run or
  // answered. Such a connection may give way to a new one at the cap.
  virtual bool Idle() const = 0;
  // Whether its peer has sent requests ahead of the reply it waits for (a WebSocket's messages
  // queued, HTTP requests sent before the answer): such a connection gives way at the cap after
  // the idle ones, since a page that reads its replies asks one thing at a time.
  virtual bool ReadingAhead() const = 0;

  // When the peer last began a request or message (or connected).
  std::chrono::steady_clock::time_point LastActive = std::chrono::steady_clock::now();

 protected:
  TWebDoor::TImpl& door_;
};

struct TWebDoor::TImpl final : TNetworkDoor {
  TImpl(TNetworkCore& network, TWebDoorSettings settings);
  ~TImpl();

  // Stops accepting and closes every connection; no request starts any more.
  void CloseConnections() override;
  // A failure in one connection ends that connection, never the door.
  void ConnectionFailed(const std::exception* error) override;
  // Serves a new connection; at the cap the least recently active idle one gives way.
  void Admit(boost::asio::ip::tcp::socket socket);
  // Runs work on a handler thread; done gets its result on the network's thread. False, with a
  // line in the log, when no thread could be had: neither runs, and the caller closes its
  // connection.
  [[nodiscard]] bool Run(std::function<std::optional<std::string>()> work,
                         std::function<void(std::optional<std::string>)> done);
  // Runs a handler on request (up to its first 0x00, as the TCP port frames it) for
  // connection, the session that holds it, unless its peer has gone by the time it would
  // start; done runs on the network's thread once the handler has returned, its reply (if any)
  // kept in the session. False as for Run.
  [[nodiscard]] bool Call(std::string request, std::shared_ptr<TConnection> connection, std::function<void()> done);
  // A line in the log for an origin that was refused: the first refusal at once, later ones,
  // whatever their origin, at most once per interval with their count.
  void LogRefusedOrigin(std::string_view origin);
  // A call of Run has ended, run or not.
  void EndCall();
  void Log(const std::string& line) const;

  TNetworkCore& Network;
  const TWebDoorSettings Settings;
  std::optional<TWebAccess> Access;  // set by Start, once the port is known

  std::list<TListener> Listeners;  // 127.0.0.1, and ::1 where the machine has it
  uint16_t BoundPort = 0;
  // Set by a stop: no request starts any more.
  std::atomic<bool> Stopping = false;

  // Network's thread only.
  std::unordered_set<TWebSession*> Sessions;
  TLogLineLimit RefusedOriginLines{Settings.Limits.RefusedOriginLogInterval};

  TOpenCount OpenSessions;
  TOpenCount RunningCalls;
};
