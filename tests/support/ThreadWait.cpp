#include "ThreadWait.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

pid_t CurrentThreadId() { return ::gettid(); }

bool WaitUntilWaitingForALock(pid_t tid) {
  const std::string wchan = "/proc/self/task/" + std::to_string(tid) + "/wchan";
  // Seen asleep on a futex several times in a row: a lock taken for a moment on the way (the
  // allocator's, the log's) does not hold a thread that long.
  constexpr int TimesInARow = 20;
  int seen = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(wchan);
    std::string where;
    std::getline(file, where);
    seen = where.find("futex") != std::string::npos ? seen + 1 : 0;  // a timed wait: __futex_wait
    if (seen == TimesInARow) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool HandleWhileTheDeviceIsHeld(const std::function<void(const std::function<void()>& whileHeld)>& holdDevice,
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
  std::promise<pid_t> handlerThread;
  std::thread handler([&] {
    handlerThread.set_value(CurrentThreadId());
    handle();
  });
  // The device is held until released: the handler's thread stops at its lock.
  const bool waited = WaitUntilWaitingForALock(handlerThread.get_future().get());
  if (waited) whileWaiting();
  release.set_value();
  holder.join();
  handler.join();
  return waited;
}
