#pragma once
// Keeps a kind of log line that peers can cause by connecting (a refused address, a refused
// origin, a request refused as HTTP) to at most one line per interval, whatever varies in it:
// the first at once, those within the interval counted, and the first after it written with the
// number of occurrences since the last line. Its memory stays the same however many peers there
// are. Guards itself: any thread may ask.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

class TLogLineLimit {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TLogLineLimit(std::chrono::milliseconds interval) : interval_(interval) {}

  // The line to write now for this occurrence, or none when it is one of those left out.
  std::optional<std::string> Admit(const std::string& line, TClock::time_point now = TClock::now());

 private:
  const std::chrono::milliseconds interval_;
  std::mutex lock_;
  std::optional<TClock::time_point> lastLine_;
  std::size_t leftOut_ = 0;
};
