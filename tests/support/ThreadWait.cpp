#include "ThreadWait.h"

#include <atomic>
#include <future>
#include <thread>

bool HandleWhileTheDeviceIsHeld(const TObserveDeviceWaits& observeWaits,
                                const std::function<void(const std::function<void()>& whileHeld)>& holdDevice,
                                const std::function<void()>& handle, const std::function<void()>& whileWaiting) {
  std::promise<void> holding;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::thread holder([&] {
    holdDevice([&] {
      holding.set_value();
      released.wait();
    });
  });
  holding.get_future().wait();

  // Settled once: by the handler's thread finding the device held, or by handle ending first.
  std::promise<void> settled;
  std::atomic<bool> isSettled = false;
  const auto settle = [&] {
    if (!isSettled.exchange(true)) settled.set_value();
  };
  std::atomic<bool> waited = false;
  observeWaits([&] {
    waited = true;
    settle();
  });
  std::thread handler([&] {
    handle();
    settle();
  });
  settled.get_future().wait();
  if (waited) whileWaiting();
  release.set_value();
  holder.join();
  handler.join();
  observeWaits({});
  return waited;
}
