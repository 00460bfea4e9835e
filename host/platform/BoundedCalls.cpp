#include "platform/BoundedCalls.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// What a call's thread and its caller share; either may be the last to hold it.
struct TCallState {
  std::mutex Lock;
  std::condition_variable Returned;
  bool Done = false;
  bool GivenUp = false;
  std::exception_ptr Error;
};

}  // namespace

TBoundedCalls::TBoundedCalls(std::size_t maxThreads, std::chrono::milliseconds endWait)
    : endWait_(endWait), threads_(std::make_unique<TOwnedThreads>(maxThreads)) {}

TBoundedCalls::~TBoundedCalls() {
  if (threads_->WaitIdle(TClock::now() + endWait_)) return;
  // Still inside a service that does not answer: see the header.
  static_cast<void>(threads_.release());
}

void TBoundedCalls::Run(std::function<void()> job) { threads_->Run(std::move(job)); }

bool TBoundedCalls::RunWithin(TClock::time_point deadline, std::function<void()> call, std::function<void()> late) {
  auto state = std::make_shared<TCallState>();
  threads_->Run([state, call = std::move(call), late = std::move(late)] {
    {
      const std::lock_guard hold(state->Lock);
      if (state->GivenUp) return;
    }
    std::exception_ptr error;
    try {
      call();
    } catch (...) {
      error = std::current_exception();
    }
    bool handOver = false;
    {
      const std::lock_guard hold(state->Lock);
      state->Done = true;
      state->Error = error;
      handOver = state->GivenUp && !error && late;
    }
    state->Returned.notify_all();
    if (handOver) late();
  });
  std::unique_lock hold(state->Lock);
  const auto returned = [&state] { return state->Done; };
  // No deadline: the library's timed wait would overflow converting the largest time point.
  if (deadline == TClock::time_point::max()) {
    state->Returned.wait(hold, returned);
  } else if (!state->Returned.wait_until(hold, deadline, returned)) {
    state->GivenUp = true;
    return false;
  }
  if (state->Error) std::rethrow_exception(state->Error);
  return true;
}
