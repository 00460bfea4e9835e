#pragma once
// A connection without a socket: it serves the bytes a test gives it as what the peer sent, and
// keeps what the host writes.
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Connection.h"

class TFakeConnection : public TConnection {
 public:
  // incoming: every byte the peer sends before it closes its side.
  explicit TFakeConnection(std::string incoming = {}) : incoming_(std::move(incoming)) {}

  std::optional<std::string> ReadUntilZero(std::size_t maxLength) override {
    ++Reads;
    const std::size_t zero = incoming_.find('\0');
    if (zero == std::string::npos || zero > maxLength) return std::nullopt;
    std::string request = incoming_.substr(0, zero);
    incoming_.erase(0, zero + 1);
    return request;
  }

  void Write(std::string_view bytes) override {
    if (FailWrites) throw std::system_error(std::make_error_code(std::errc::broken_pipe), "write");
    Written.append(bytes);
  }

  void Close() override { ++Closes; }

  bool FailWrites = false;
  std::string Written;
  int Reads = 0;
  int Closes = 0;

 private:
  std::string incoming_;
};
