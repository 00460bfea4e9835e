#pragma once
// A connection without a door: it keeps the replies a handler gives, each framed as the TCP
// port sends it (with its 0x00), and tells the handler what a test says of the peer.
#include <atomic>
#include <string>
#include <system_error>

#include "service/Connection.h"

class TFakeConnection : public TConnection {
 public:
  void SendReply(std::string reply) override {
    reply.push_back('\0');
    Attempted.append(reply);
    if (FailWrites) throw std::system_error(std::make_error_code(std::errc::broken_pipe), "write");
    Written.append(reply);
  }

  bool PeerClosed() const override { return PeerGone; }
  // As a door would, when the request waited before its handler ran.
  void SetRequestWhole(std::chrono::steady_clock::time_point at) { MarkRequestWhole(at); }

  bool FailWrites = false;
  std::string Attempted;  // every reply the handler gave, also those that could not go out
  // Set by a test's other thread: the peer has closed its side.
  std::atomic<bool> PeerGone = false;
  std::string Written;
};
