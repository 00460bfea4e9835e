#pragma once
// Threads the program owns for jobs that may block for seconds on a device, a store or a
// service: request handlers above all. At most MaxThreads of them run at once; a job handed in
// while all are busy waits in a queue, in the order it came, and costs no thread. The default
// bound is above what a desk sends at once (a PMS sends a request at a time, a web door holds 32
// connections), so that a device that makes a handler wait its whole deadline (5 s) still leaves
// threads for the others. A thread made stays until the end, waiting for the next job, so that a
// busy port does not create and end a thread per request; the owner waits for them when it goes.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TOwnedThreads {
 public:
  static constexpr std::size_t DefaultMaxThreads = 64;

  explicit TOwnedThreads(std::size_t maxThreads = DefaultMaxThreads) : maxThreads_(maxThreads) {}
  // Waits, without limit, for every job, waiting ones included, then ends the threads.
  ~TOwnedThreads();

  TOwnedThreads(const TOwnedThreads&) = delete;
  TOwnedThreads& operator=(const TOwnedThreads&) = delete;

  // Starts job on a thread that waits for work or a new one, or queues it while MaxThreads are
  // busy. Throws std::system_error when no thread at all can be had to run it (job is not kept).
  void Run(std::function<void()> job);
  // Waits until no job is running or waiting, at most until deadline; false when some remain.
  bool WaitIdle(std::chrono::steady_clock::time_point deadline);
  // Waits, without limit, until no job is running or waiting.
  void WaitIdle();

  // The threads made so far.
  std::size_t Threads() const;
  // The jobs handed in that no thread has taken yet.
  std::size_t Waiting() const;

 private:
  void Work();

  const std::size_t maxThreads_;
  mutable std::mutex lock_;
  std::condition_variable jobWaiting_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t spares_ = 0;   // threads waiting for a job
  std::size_t running_ = 0;  // jobs handed in and not yet done
  bool ending_ = false;
};
