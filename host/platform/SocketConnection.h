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
  bool PeerClosed() override;

  // Ends the connection in both directions, so that a pending read or write fails at once;
  // the serving thread still closes it. Safe from any thread.
  void Shutdown();

 private:
  // Keeps Close from releasing the descriptor while another thread shuts it down.
  std::mutex lock_;
  boost::asio::ip::tcp::socket socket_;
};

// Whether the peer of a connected socket has closed its side or the connection broke, without
// reading or waiting. A request is read whole before it is handled, so a peer that still waits
// for its reply sends nothing that would end its stream.
bool PeerHasClosed(int nativeHandle);
