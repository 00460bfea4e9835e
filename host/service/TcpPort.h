#pragma once
// The TCP port: IPv4 on all local addresses, no limit on connections, no read time-out. The
// network's thread (TNetworkCore, shared with the web door) reads every connection as its bytes
// arrive, so that a connection that waits costs its socket and the bytes it has sent so far. Once
// a request is whole (its bytes up to the first 0x00, at most MaxRequestLength of them), it is
// handed to a handler on one of the network's handler threads, since a handler may wait for its
// device (a bounded number of them, the rest wait in turn). The reply it gives is sent with its
// 0x00 by the handler's thread once the handler returns (the rest by the network's thread, when
// the socket cannot take it all at once), and the connection is closed. A connection that ends
// early or whose request is too long is closed without a reply and without a handler.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/WriteLine.h"
#include "service/Connection.h"
#include "service/NetworkCore.h"

// The longest request, in bytes, not counting its 0x00.
inline constexpr std::size_t MaxRequestLength = 16384;

class TTcpPort {
 public:
  // Runs on a handler thread with the request (the bytes before its 0x00). The connection keeps
  // the reply for the port to send and tells whether the peer has gone.
  using TExecute = std::function<void(TConnection& connection, std::string_view request)>;
  // Whether a peer may connect; address: its IPv4 address in host byte order. Runs on the
  // network's thread; a peer refused is closed at once, unread.
  using TAdmit = std::function<bool(uint32_t address)>;
  // One line for the log, from the network's thread.
  using TLogLine = TWriteLine;

  TTcpPort(TNetworkCore& network, TExecute execute, TAdmit admit = {}, TLogLine writeLog = {});
  // Stops, then waits without limit for every connection and its handler.
  ~TTcpPort();

  TTcpPort(const TTcpPort&) = delete;
  TTcpPort& operator=(const TTcpPort&) = delete;

  // Binds 0.0.0.0:port (0 picks a free port) with the given backlog and starts accepting.
  // Throws std::runtime_error with a readable text when the port cannot be bound.
  void Start(uint16_t port, int backlog = 15);
  bool Active() const;
  // The bound port while listening.
  uint16_t Port() const;

  // Stops accepting and closes every connection (a handler still running learns that its peer
  // has gone, and its reply goes nowhere), then waits at most wait for the network's handlers,
  // those of the other doors among them. False when some still run after it.
  bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  // Waits without limit for every connection of the port, and so for its handlers, to end.
  void JoinAll();

  struct TImpl;

 private:
  std::unique_ptr<TImpl> impl_;
};
