#pragma once
// A connection without a socket: it hands the host the bytes a test scripts as what the peer
// sent, arrival by arrival, and keeps what the host writes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/Connection.h"

class TFakeConnection : public TConnection {
 public:
  // incoming: every byte the peer sends, in one arrival, before it closes its side.
  explicit TFakeConnection(std::string incoming = {}) {
    if (!incoming.empty()) arrivals_.push_back(std::move(incoming));
  }
  // arrivals: what each read of the peer's bytes gets, in order; then the peer closes.
  explicit TFakeConnection(std::vector<std::string> arrivals) : arrivals_(arrivals.begin(), arrivals.end()) {}

  std::size_t ReadSome(char* buffer, std::size_t size) override {
    ++Reads;
    if (arrivals_.empty()) return 0;
    std::string& next = arrivals_.front();
    const std::size_t taken = std::min(size, next.size());
    std::memcpy(buffer, next.data(), taken);
    next.erase(0, taken);
    if (next.empty()) arrivals_.pop_front();
    return taken;
  }

  void Write(std::string_view bytes) override {
    Attempted.append(bytes);
    if (FailWrites) throw std::system_error(std::make_error_code(std::errc::broken_pipe), "write");
    Written.append(bytes);
  }

  void Close() override { ++Closes; }

  bool PeerClosed() override { return PeerGone; }

  // The bytes the host has not read.
  std::string Unread() const {
    std::string rest;
    for (const std::string& arrival : arrivals_) rest += arrival;
    return rest;
  }

  bool FailWrites = false;
  std::string Attempted;  // every byte the host tried to write, also in failed writes
  // Set by a test's other thread: the peer has closed its side.
  std::atomic<bool> PeerGone = false;
  std::string Written;
  int Reads = 0;
  int Closes = 0;

 private:
  std::deque<std::string> arrivals_;
};
