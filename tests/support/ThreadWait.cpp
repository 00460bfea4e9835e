#include "ThreadWait.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

pid_t CurrentThreadId() { return ::gettid(); }

bool WaitUntilWaitingForALock(pid_t tid) {
  const std::string wchan = "/proc/self/task/" + std::to_string(tid) + "/wchan";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(wchan);
    std::string where;
    std::getline(file, where);
    if (where.starts_with("futex")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}
