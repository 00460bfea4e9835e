#pragma once
// A thread with a stack of a chosen size, for servers that run many threads at once.
#include <cstddef>
#include <functional>
#include <pthread.h>

class TSmallStackThread {
 public:
  // Runs body on a new thread whose stack holds stackSize bytes (at least the system's
  // minimum). Throws std::system_error when the thread cannot be created.
  TSmallStackThread(std::size_t stackSize, std::function<void()> body);
  // Waits for the thread when it has not been joined yet.
  ~TSmallStackThread();

  TSmallStackThread(const TSmallStackThread&) = delete;
  TSmallStackThread& operator=(const TSmallStackThread&) = delete;

  void Join();

 private:
  pthread_t thread_{};
  bool joinable_ = true;
};
