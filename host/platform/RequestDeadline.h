#pragma once
// The time by which a PMS request must be answered. Whatever the request waits for inside (a
// lock, a statement, the device) ends by then, so that requests queued behind a slow server, a
// locked file or a busy device are each answered in time, as failed when they must be.
#include <chrono>
#include <stdexcept>
#include <string>

using TDeadline = std::chrono::steady_clock::time_point;
// No deadline: a caller that waits as long as it takes (a dialog).
inline constexpr TDeadline NoDeadline = TDeadline::max();

// The earlier of a deadline and the time limit from now.
inline TDeadline EarlierOf(TDeadline deadline, std::chrono::steady_clock::duration limit) {
  const TDeadline limited = std::chrono::steady_clock::now() + limit;
  return limited < deadline ? limited : deadline;
}

// A deadline moved earlier by reserve (to leave time for what must follow); none stays none.
inline TDeadline Before(TDeadline deadline, std::chrono::steady_clock::duration reserve) {
  return deadline == NoDeadline ? NoDeadline : deadline - reserve;
}

// A wait inside a request ran into the request's deadline; the message names what it waited for.
class ERequestOverdue : public std::runtime_error {
 public:
  explicit ERequestOverdue(const std::string& waitedFor)
      : std::runtime_error("The request was answered as failed at its deadline: it waited for " + waitedFor) {}
};
