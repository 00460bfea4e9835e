#include "platform/DeviceLock.h"

std::unique_lock<std::mutex> LockForCall(std::mutex& lock, const TStillWanted& stillWanted) {
  std::unique_lock<std::mutex> hold(lock, std::try_to_lock);
  if (hold.owns_lock()) return hold;
  hold.lock();
  if (stillWanted && !stillWanted()) throw ERequestAbandoned();
  return hold;
}
