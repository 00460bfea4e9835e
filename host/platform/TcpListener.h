#pragma once
// A TCP listener on all IPv4 addresses that serves every accepted connection on a thread of
// its own and keeps track of its live connections, so that stopping can close them all and
// wait for their threads. A thread that has served its connection is kept, up to a number of
// spares, and serves a later connection; there is no limit on threads serving at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Connection.h"

class TTcpListener {
 public:
  using TExecute = std::function<void(TConnection&)>;
  // Whether a peer may connect; address: its IPv4 address in host byte order.
  using TAdmit = std::function<bool(uint32_t address)>;

  // execute runs on the connection's own thread; the listener closes the connection after it.
  // admit (none: everybody) runs on the accepting thread for every accepted connection; one it
  // refuses is closed at once, unread, and gets no thread.
  explicit TTcpListener(TExecute execute, TAdmit admit = {});
  // Stops listening and waits, without limit, for every connection thread to end.
  ~TTcpListener();

  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // Binds 0.0.0.0:port (0 picks a free port) with the given backlog and starts accepting.
  // Throws std::runtime_error with a readable text when the port cannot be bound.
  void Start(uint16_t port, int backlog = 15);
  bool Active() const;
  // The bound port (useful after Start(0)).
  uint16_t Port() const;

  // Stops accepting, closes every open connection, then waits for the connection threads,
  // looking every step, for at most wait. Returns false when threads remain after that.
  bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(5000),
            std::chrono::milliseconds step = std::chrono::milliseconds(250));

  // Waits without limit for every connection thread to end.
  void JoinAll();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
