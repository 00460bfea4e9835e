#pragma once
// One accepted client connection as a handler sees it. It only moves bytes; the request service
// frames them.
#include <atomic>
#include <cstddef>
#include <string_view>

class TConnection {
 public:
  virtual ~TConnection() = default;
  // Waits for bytes and puts up to size of them into buffer; 0 when the peer closed its side or
  // the connection broke or was shut down.
  virtual std::size_t ReadSome(char* buffer, std::size_t size) = 0;
  // Writes every byte; throws std::system_error when the connection cannot take them.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
  // Whether the peer has gone (closed its side, broke the connection) or the door closed the
  // connection, as the door that owns it has seen; never reads or waits.
  virtual bool PeerClosed() = 0;
};

// Whether the peer of one request is still there. The door that owns the connection sets it
// from its own read when that read sees the peer close, or when the door closes the connection
// (a stop); the handler's thread only asks. No thread but the owner's touches the socket.
class TPeerToken {
 public:
  void SetGone() { gone_.store(true); }
  bool Gone() const { return gone_.load(); }

 private:
  std::atomic<bool> gone_{false};
};
