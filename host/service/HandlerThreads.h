#pragma once
// Threads for request handlers, which may block for seconds on a device: every job starts at
// once, on a thread that waits for work or on a new one, so that no job waits for another. A
// thread that has finished its job waits for the next one, up to a number of such spares, so
// that a busy port does not create and end a thread per request.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

class THandlerThreads {
 public:
  explicit THandlerThreads(std::size_t maxSpares = 64) : maxSpares_(maxSpares) {}
  // Waits, without limit, for every job and then for every thread to end.
  ~THandlerThreads();

  THandlerThreads(const THandlerThreads&) = delete;
  THandlerThreads& operator=(const THandlerThreads&) = delete;

  // Starts job at once. Throws std::system_error when no thread can be had for it.
  void Run(std::function<void()> job);
  // Waits until no job is running, at most until deadline; false when some still run.
  bool WaitIdle(std::chrono::steady_clock::time_point deadline);
  // Waits, without limit, until no job is running.
  void WaitIdle();

 private:
  void Work();

  const std::size_t maxSpares_;
  std::mutex lock_;
  std::condition_variable jobWaiting_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::size_t spares_ = 0;   // threads waiting for a job
  std::size_t threads_ = 0;  // threads alive
  std::size_t running_ = 0;  // jobs handed in and not yet done
  bool ending_ = false;
};
