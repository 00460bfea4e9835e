#include "platform/TimedLock.h"

void TTimedLock::lock() { try_lock_until(std::chrono::steady_clock::time_point::max()); }

bool TTimedLock::try_lock() { return try_lock_until(std::chrono::steady_clock::now()); }

bool TTimedLock::try_lock_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock hold(state_);
  const std::thread::id self = std::this_thread::get_id();
  if (takes_ > 0 && owner_ == self) {
    ++takes_;
    return true;
  }
  const auto free = [this] { return takes_ == 0; };
  if (deadline == std::chrono::steady_clock::time_point::max())
    freed_.wait(hold, free);
  else if (!freed_.wait_until(hold, deadline, free))
    return false;
  owner_ = self;
  takes_ = 1;
  return true;
}

void TTimedLock::unlock() {
  {
    const std::lock_guard hold(state_);
    if (--takes_ > 0) return;
    owner_ = std::thread::id();
  }
  freed_.notify_one();
}
