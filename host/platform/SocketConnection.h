#pragma once
// The listener's connection: one blocking TCP socket, used by the one thread that serves it.
// Only Shutdown may be called from another thread.
#include <boost/asio/ip/tcp.hpp>

#include <mutex>

#include "platform/Connection.h"

class TSocketConnection final : public TConnection {
 public:
  explicit TSocketConnection(boost::asio::ip::tcp::socket socket);

  std::size_t ReadSome(char* buffer, std::size_t size) override;
  void Write(std::string_view bytes) override;
  void Close() override;
  // Whether the peer has closed its side or the connection broke or was shut down, as this
  // connection's own reads see it; never waits. Serving thread only.
  bool PeerClosed() override;

  // Ends the connection in both directions, so that a pending read or write fails at once;
  // the serving thread still closes it. Safe from any thread.
  void Shutdown();

 private:
  // Keeps Close from releasing the descriptor while another thread shuts it down.
  std::mutex lock_;
  boost::asio::ip::tcp::socket socket_;
  // Set by this connection's own reads when they see the peer close or the connection end.
  TPeerToken peer_;
};
