#include "platform/DeviceLock.h"

#include <utility>

using TClock = std::chrono::steady_clock;

TDeviceLock::TDeviceLock(std::optional<std::chrono::milliseconds> cardCallLimit) : cardCallLimit_(cardCallLimit) {}

std::unique_lock<TTimedLock> TDeviceLock::ForOperation() {
  std::unique_lock<TTimedLock> hold(lock_);
  callDeadline_ = TClock::time_point::max();
  return hold;
}

std::unique_lock<TTimedLock> TDeviceLock::ForCardCall(const TStillWanted& stillWanted,
                                                             TDeadline requestDeadline) {
  const TClock::time_point deadline =
      cardCallLimit_ ? EarlierOf(requestDeadline, *cardCallLimit_) : requestDeadline;
  std::unique_lock<TTimedLock> hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) {
    TellWaiting();
    if (deadline == TClock::time_point::max())
      hold.lock();
    else if (!hold.try_lock_until(deadline))
      return hold;
    if (stillWanted && !stillWanted()) throw ERequestAbandoned();
  }
  callDeadline_ = deadline;
  return hold;
}

void TDeviceLock::ObserveWaits(TWaitObserver observer) {
  const std::lock_guard<std::mutex> hold(observerLock_);
  waitObserver_ = std::move(observer);
}

void TDeviceLock::TellWaiting() {
  TWaitObserver observer;
  {
    const std::lock_guard<std::mutex> hold(observerLock_);
    observer = waitObserver_;
  }
  if (observer) observer();
}
