#pragma once
// One accepted client connection, used by the one thread that serves it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class TConnection {
 public:
  virtual ~TConnection() = default;
  // The bytes before the first 0x00 (which is consumed); none when the peer closed or the
  // connection broke first, or when more than maxLength bytes came before a 0x00.
  virtual std::optional<std::string> ReadUntilZero(std::size_t maxLength) = 0;
  // Writes every byte; throws std::system_error when the connection cannot take them.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Close() = 0;
};
