/*
 * Runs one io_context on one thread and lets other threads hand it work and wait for the outcome.
 * Doors register by pointer in a locked list, which both a stop and an exception escaping the loop
 * walk on the network's thread. Handlers run on their own threads and post back to the loop, so
 * the handlers must finish before the loop may end.
 */
#include "service/NetworkCore.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace net = boost::asio;

struct TNetworkCore::TImpl {
  explicit TImpl(std::size_t handlerThreads) : Handlers(handlerThreads) {}

  void RunIo();
  void EachDoor(const std::function<void(TNetworkDoor&)>& call);

  // Before Io: the handlers post their results to it until they are done.
  TOwnedThreads Handlers;
  net::io_context Io;
  // Keeps run() from returning while no socket work is pending.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> Work{Io.get_executor()};
  std::mutex DoorsLock;  // never held while waiting for anything
  std::vector<TNetworkDoor*> Doors;
  std::thread Thread;
};

void TNetworkCore::TImpl::RunIo() {
  for (;;) {
    try {
      // After an exception run() can be called again without a restart and goes on with the work
      // still queued.
      Io.run();
      return;
    } catch (const std::exception& error) {
      // The connection whose work failed has been let go; the others go on.
      EachDoor([&error](TNetworkDoor& door) { door.ConnectionFailed(&error); });
    } catch (...) {
      EachDoor([](TNetworkDoor& door) { door.ConnectionFailed(nullptr); });
    }
  }
}

void TNetworkCore::TImpl::EachDoor(const std::function<void(TNetworkDoor&)>& call) {
  // The calls run under this lock, which is not recursive: a door that attached or detached from
  // inside one would deadlock.
  const std::lock_guard guard(DoorsLock);
  for (TNetworkDoor* door : Doors) call(*door);
}

TNetworkCore::TNetworkCore(std::size_t handlerThreads) : impl_(std::make_unique<TImpl>(handlerThreads)) {
  impl_->Thread = std::thread([impl = impl_.get()] { impl->RunIo(); });
}

TNetworkCore::~TNetworkCore() {
  // Handlers first, while the loop still takes their posts; run() then returns once the remaining
  // work is done.
  impl_->Handlers.WaitIdle();
  impl_->Work.reset();
  impl_->Thread.join();
}

net::io_context& TNetworkCore::Io() { return impl_->Io; }

TOwnedThreads& TNetworkCore::Handlers() { return impl_->Handlers; }

bool TNetworkCore::OnNetworkThread() const { return std::this_thread::get_id() == impl_->Thread.get_id(); }

void TNetworkCore::RunOnNetworkThread(const std::function<void()>& work) {
  // Posting from the network's thread and then waiting would block the thread that must run the
  // work.
  if (OnNetworkThread()) return work();
  std::promise<void> done;
  net::post(impl_->Io, [&work, &done] {
    try {
      work();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  done.get_future().get();
}

void TNetworkCore::Attach(TNetworkDoor& door) {
  const std::lock_guard guard(impl_->DoorsLock);
  impl_->Doors.push_back(&door);
}

void TNetworkCore::Detach(TNetworkDoor& door) {
  const std::lock_guard guard(impl_->DoorsLock);
  std::erase(impl_->Doors, &door);
}

bool TNetworkCore::Stop(std::chrono::milliseconds wait) {
  // Taken before the closing, so that counts too: of 5000 ms, a closing of 200 leaves the handlers
  // 4800.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  RunOnNetworkThread([this] { impl_->EachDoor([](TNetworkDoor& door) { door.CloseConnections(); }); });
  return impl_->Handlers.WaitIdle(deadline);
}

void TOpenCount::Add() {
  const std::lock_guard guard(lock_);
  ++count_;
}

void TOpenCount::Remove() {
  // Notified under the lock: a waiter that then destroys the count finds it unused.
  const std::lock_guard guard(lock_);
  --count_;
  changed_.notify_all();
}

bool TOpenCount::WaitNone(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock_);
  const auto none = [this] { return count_ == 0; };
  if (deadline == std::chrono::steady_clock::time_point::max()) {
    changed_.wait(guard, none);
    return true;
  }
  // Gives the condition's final value, so a count that reaches zero just at the deadline still
  // returns true.
  return changed_.wait_until(guard, deadline, none);
}
