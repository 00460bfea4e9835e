#pragma once
// Calls that may block inside a service for as long as it likes (a smart-card service that
// stopped answering, a resolver waiting for name servers that are down), made on threads the
// program owns, so that the caller gives up at its deadline instead of waiting with the call. A
// call cannot be taken back: one given up on keeps its thread until it returns, and what it made
// then goes to its late handler to be let go. The owner's end waits for every thread.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/OwnedThreads.h"

class TBoundedCalls {
 public:
  using TClock = std::chrono::steady_clock;

  // At most maxThreads calls run at once; later ones wait in turn, and one whose caller gave up
  // before a thread took it is never made.
  TBoundedCalls(std::size_t maxThreads, std::chrono::milliseconds endWait);
  // Waits for the calls running or waiting, at most endWait. A call that has not returned by then
  // waits for a service that may never answer, and waiting on would keep the program from
  // ending: the threads are then left to the end of the process, which follows. They stay owned
  // (their owner is kept, never freed, so what they use stays valid); none is detached.
  ~TBoundedCalls();

  TBoundedCalls(const TBoundedCalls&) = delete;
  TBoundedCalls& operator=(const TBoundedCalls&) = delete;

  // call's result, made on one of the threads; nothing when it had not returned by deadline. A
  // call that returns after its caller gave up hands its result to late (if given), on its own
  // thread. An exception from call reaches the caller; from a call given up on, nobody is left
  // to take it. call and late, with all they hold, are let go on the call's thread once both are
  // done (or, for a call never made, once it is dropped). Throws std::system_error when no
  // thread at all can be had.
  template <typename TResult>
  std::optional<TResult> CallWithin(TClock::time_point deadline, std::function<TResult()> call,
                                    std::function<void(TResult)> late = {}) {
    auto result = std::make_shared<std::optional<TResult>>();
    std::function<void()> handOver;
    if (late) handOver = [result, late = std::move(late)] { late(std::move(**result)); };
    if (!RunWithin(deadline, [result, call = std::move(call)] { result->emplace(call()); }, std::move(handOver)))
      return std::nullopt;
    return std::move(*result);
  }

  // Runs job on one of the threads without waiting for it: a call whose result no longer
  // matters. Throws std::system_error when no thread at all can be had.
  void Run(std::function<void()> job);

 private:
  // Runs call on a thread, then late if call returned after deadline; whether it returned in time.
  bool RunWithin(TClock::time_point deadline, std::function<void()> call, std::function<void()> late);

  const std::chrono::milliseconds endWait_;
  std::unique_ptr<TOwnedThreads> threads_;
};
