#include "platform/ShutdownSignals.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// The console calls its handler on a thread of the system's; the handler only counts a request
// and wakes the object's own thread, which calls onShutdown as the Linux signal thread does.
struct TShutdownSignals::TImpl {
  void Post();
  void WaitForRequests();

  std::function<void()> OnShutdown;
  std::mutex Lock;
  std::condition_variable Changed;
  int Pending = 0;
  bool Stopping = false;
  std::thread Waiter;
};

namespace {

// The console handler is a plain function: it finds the one living object here. The lock keeps
// a handler that runs late from posting to an object being destroyed.
std::mutex CurrentLock;
TShutdownSignals::TImpl* CurrentSignals = nullptr;

void SetCurrent(TShutdownSignals::TImpl* signals) {
  const std::lock_guard guard(CurrentLock);
  CurrentSignals = signals;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
    {
      const std::lock_guard guard(CurrentLock);
      if (CurrentSignals == nullptr) return FALSE;
      CurrentSignals->Post();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

void TShutdownSignals::TImpl::Post() {
  {
    const std::lock_guard guard(Lock);
    ++Pending;
  }
  Changed.notify_one();
}

void TShutdownSignals::TImpl::WaitForRequests() {
  std::unique_lock lock(Lock);
  for (;;) {
    Changed.wait(lock, [&] { return Stopping || Pending > 0; });
    if (Stopping) return;
    --Pending;
    lock.unlock();
    OnShutdown();
    lock.lock();
  }
}

TShutdownSignals::TShutdownSignals(std::function<void()> onShutdown) : impl_(std::make_unique<TImpl>()) {
  impl_->OnShutdown = std::move(onShutdown);
  impl_->Waiter = std::thread([impl = impl_.get()] { impl->WaitForRequests(); });
  SetCurrent(impl_.get());
  if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) {
    const DWORD error = GetLastError();
    SetCurrent(nullptr);
    {
      const std::lock_guard guard(impl_->Lock);
      impl_->Stopping = true;
    }
    impl_->Changed.notify_one();
    impl_->Waiter.join();
    throw std::system_error(static_cast<int>(error), std::system_category(), "Cannot watch the console's Ctrl+C");
  }
}

void TShutdownSignals::Request() { impl_->Post(); }

TShutdownSignals::~TShutdownSignals() {
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  SetCurrent(nullptr);
  {
    const std::lock_guard guard(impl_->Lock);
    impl_->Stopping = true;
  }
  impl_->Changed.notify_one();
  impl_->Waiter.join();
}
