#include "platform/DeviceLock.h"

std::unique_lock<std::mutex> LockForCall(std::mutex& lock, const TStillWanted& stillWanted) {
  std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
  if (hold.owns_lock()) return hold;
  hold.lock();
  if (stillWanted && !stillWanted()) throw ERequestAbandoned();
  return hold;
}

std::unique_lock<std::timed_mutex> LockForCallUntil(std::timed_mutex& lock, const TStillWanted& stillWanted,
                                                    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::timed_mutex> hold(lock, std::try_to_lock);
  if (hold.owns_lock()) return hold;
  if (!hold.try_lock_until(deadline)) return hold;
  if (stillWanted && !stillWanted()) throw ERequestAbandoned();
  return hold;
}
