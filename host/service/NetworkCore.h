#pragma once
// What the program's doors (the TCP port, the web door) share: one thread that does the socket
// work of every connection of every door, one set of threads that runs their handlers (a handler
// may wait seconds for its device; TOwnedThreads: a bounded number, the rest wait in turn), and
// one stop for all of them with one deadline. Made before the doors and gone after them.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/OwnedThreads.h"

namespace boost::asio {
class io_context;
}

// A door as the network's stop sees it.
class TNetworkDoor {
 public:
  // On the network's thread: stops accepting and closes every connection, so that a handler
  // still running learns that its peer has gone and its reply goes nowhere.
  virtual void CloseConnections() = 0;
  // On the network's thread: the work of a connection failed with error (null: not a
  // std::exception); the network's thread goes on with the others.
  virtual void ConnectionFailed(const std::exception* error) = 0;

 protected:
  ~TNetworkDoor() = default;
};

class TNetworkCore {
 public:
  // handlerThreads: how many handlers of all doors together run at once.
  explicit TNetworkCore(std::size_t handlerThreads = TOwnedThreads::DefaultMaxThreads);
  // Every door has gone before. Waits, without limit, for the handlers still running, then ends
  // the network's thread.
  ~TNetworkCore();

  TNetworkCore(const TNetworkCore&) = delete;
  TNetworkCore& operator=(const TNetworkCore&) = delete;

  // Where the doors do their socket work; its one thread runs from the start to the end.
  boost::asio::io_context& Io();
  // Where the doors run their handlers.
  TOwnedThreads& Handlers();
  // Runs work on the network's thread and returns once it has run (at once when called there);
  // its exception comes back to the caller.
  void RunOnNetworkThread(const std::function<void()>& work);
  bool OnNetworkThread() const;

  // A door is closed by every stop while attached; it is detached before it goes.
  void Attach(TNetworkDoor& door);
  void Detach(TNetworkDoor& door);

  // Every door stops accepting and closes every connection; then waits at most wait for the
  // handlers still running. False when some still run after it. The doors may listen again.
  bool Stop(std::chrono::milliseconds wait);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// How many of a door's objects (connections, handler calls) are still there: the door waits for
// none before it goes, since they use it. Any thread.
class TOpenCount {
 public:
  void Add();
  void Remove();
  // Until none is left, at most until deadline (time_point::max(): without limit); false when
  // some remain.
  bool WaitNone(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};
