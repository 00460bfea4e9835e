/*
 * Collects three blocked signals with sigwait on one dedicated thread, so the callback runs as
 * ordinary code and not inside a signal handler. Request and the destructor send that thread a
 * signal of their own, and the Stopping flag tells the final wake-up from a request.
 */
#include "platform/ShutdownSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <system_error>
#include <thread>

struct TShutdownSignals::TImpl {
  void WaitForSignals();

  std::function<void()> OnShutdown;
  sigset_t Signals{};
  sigset_t PreviousMask{};
  struct sigaction PreviousPipeAction {};
  std::atomic<bool> Stopping{false};
  std::thread Waiter;
};

void TShutdownSignals::TImpl::WaitForSignals() {
  for (;;) {
    int signal = 0;
    if (sigwait(&Signals, &signal) != 0) continue;
    if (Stopping) return;
    // Standard signals do not queue: if three SIGTERMs reach the process while this call runs, one
    // stays pending and the callback runs once more.
    OnShutdown();
  }
}

TShutdownSignals::TShutdownSignals(std::function<void()> onShutdown) : impl_(std::make_unique<TImpl>()) {
  impl_->OnShutdown = std::move(onShutdown);
  sigemptyset(&impl_->Signals);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&impl_->Signals, signal);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &impl_->PreviousPipeAction);

  const int error = pthread_sigmask(SIG_BLOCK, &impl_->Signals, &impl_->PreviousMask);
  if (error != 0) throw std::system_error(error, std::generic_category(), "Cannot block the shutdown signals");
  // A constructor that throws never gets its destructor run, so the mask and the SIGPIPE action
  // are put back by hand here.
  try {
    impl_->Waiter = std::thread([impl = impl_.get()] { impl->WaitForSignals(); });
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &impl_->PreviousMask, nullptr);
    sigaction(SIGPIPE, &impl_->PreviousPipeAction, nullptr);
    throw;
  }
}

// SIGTERM, to the waiting thread alone: the same call as a signal from outside.
void TShutdownSignals::Request() { pthread_kill(impl_->Waiter.native_handle(), SIGTERM); }

TShutdownSignals::~TShutdownSignals() {
  // Must be set before the signal is sent: a waiter that woke to false would call OnShutdown and
  // wait again, leaving join stuck.
  impl_->Stopping = true;
  // One of the awaited signals, sent to the waiting thread alone, wakes it to see Stopping.
  pthread_kill(impl_->Waiter.native_handle(), SIGHUP);
  impl_->Waiter.join();
  // pthread_sigmask changes the calling thread only, which is why destruction belongs on the
  // constructing thread.
  pthread_sigmask(SIG_SETMASK, &impl_->PreviousMask, nullptr);
  sigaction(SIGPIPE, &impl_->PreviousPipeAction, nullptr);
}
