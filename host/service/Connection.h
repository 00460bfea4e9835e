#pragma once
// The connection of one request as its handler sees it: implemented by the session of the door
// that holds it (a TCP connection, an HTTP request, a WebSocket). The door has already framed the
// request; the handler gives it the reply, and may ask whether its peer is still there.
#include <atomic>
#include <chrono>
#include <string>

class TConnection {
 public:
  virtual ~TConnection() = default;
  // Takes the reply as UTF-8 text, without a frame: the door frames it (a 0x00 on the TCP port,
  // an HTTP body, one WebSocket message) and sends it once the handler has returned. One reply
  // per request: a later one is dropped. Throws std::system_error when the door has already
  // closed the connection (a stop), so that the reply goes nowhere.
  virtual void SendReply(std::string reply) = 0;
  // Whether the peer has gone (closed its side, broke the connection) or the door closed the
  // connection, as the door has seen; never reads or waits. Any thread.
  virtual bool PeerClosed() const = 0;

  // When the door had the whole request, before it waited for a handler thread: a request's
  // deadline counts from here. Set by the door before it hands the request on.
  std::chrono::steady_clock::time_point RequestWhole() const { return requestWhole_; }

 protected:
  void MarkRequestWhole(std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) {
    requestWhole_ = at;
  }

 private:
  std::chrono::steady_clock::time_point requestWhole_ = std::chrono::steady_clock::now();
};

// Whether the peer of a connection is still there. The door that owns the connection sets it
// from its own read when that read sees the peer close, or when the door closes the connection
// (a stop); the handler's thread only asks. No thread but the owner's touches the socket.
class TPeerToken {
 public:
  void SetGone() { gone_.store(true); }
  bool Gone() const { return gone_.load(); }

 private:
  std::atomic<bool> gone_{false};
};
