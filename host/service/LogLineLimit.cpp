#include "service/LogLineLimit.h"

#include "platform/CodePage.h"

std::optional<std::string> TLogLineLimit::Admit(const std::string& line, TClock::time_point now) {
  std::lock_guard<std::mutex> hold(lock_);
  if (lastLine_ && now - *lastLine_ < interval_) {
    ++leftOut_;
    return std::nullopt;
  }
  // With lines left out, the count of every occurrence since the last line, this one included.
  static const std::string times = Utf8ToAnsi(u8" 次)");
  std::string written = leftOut_ == 0 ? line : line + " (" + std::to_string(leftOut_ + 1) + times;
  lastLine_ = now;
  leftOut_ = 0;
  return written;
}
