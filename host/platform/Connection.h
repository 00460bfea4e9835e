#pragma once
// One accepted client connection, used by the one thread that serves it. It only moves bytes;
// the request service frames them.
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
  // Whether the peer has closed its side or the connection broke, without reading or waiting.
  virtual bool PeerClosed() = 0;
};
