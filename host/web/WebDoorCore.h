#pragma once
// What the web door's connections share: the settings, who may call, the one thread that runs
// every connection's socket work, the threads that run handlers, and the count of what is still
// open, so that stopping can close everything and wait for it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "web/WebAccessUnit.h"
#include "web/WebDoorUnit.h"

// A connection of the door, closed by the door when it stops. Made and destroyed on the door's
// thread.
class TWebSession {
 public:
  explicit TWebSession(TWebDoor::TImpl& door);
  virtual ~TWebSession();
  TWebSession(const TWebSession&) = delete;
  TWebSession& operator=(const TWebSession&) = delete;

  // Closes the socket: every pending operation ends with an error. Door's thread only.
  virtual void Close() = 0;

 protected:
  TWebDoor::TImpl& door_;
};

struct TWebDoor::TImpl {
  explicit TImpl(TWebDoorSettings settings);

  void AcceptNext(boost::asio::ip::tcp::acceptor& acceptor);
  // Runs a handler on request on a handler thread; done gets the reply on the door's thread.
  // socket is the requesting connection's descriptor: a handler that had to wait for its device
  // asks it whether the page or program is still there.
  void Call(std::string request, int socket, std::function<void(std::optional<std::string> reply)> done);
  // One line in the log naming an origin that was refused.
  void LogRefusedOrigin(std::string_view origin) const;

  const TWebDoorSettings Settings;
  std::optional<TWebAccess> Access;  // set by Start, once the port is known

  boost::asio::io_context Io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> Work;
  std::vector<boost::asio::ip::tcp::acceptor> Acceptors;
  std::thread IoThread;
  boost::asio::thread_pool Handlers{8};
  uint16_t BoundPort = 0;

  // Door's thread only.
  std::unordered_set<TWebSession*> Sessions;

  std::mutex Lock;  // guards the two counts
  std::condition_variable Changed;
  std::size_t OpenSessions = 0;
  std::size_t RunningCalls = 0;
};
