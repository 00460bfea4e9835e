/*
 * Starts a POSIX thread with a chosen stack size, which std::thread cannot set, and runs a
 * std::function on it. The callable travels on the heap to a C-style entry function, and the new
 * thread frees it once it has run.
 */
#include "platform/SmallStackThread.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

namespace {

void* RunBody(void* argument) {
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

// The size rounded up to whole pages and to no less than the system's minimum.
std::size_t UsableStackSize(std::size_t requested) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = std::max(requested, static_cast<std::size_t>(PTHREAD_STACK_MIN));
  // With 4096-byte pages and a minimum of 16384, a request for 20000 gives 5 pages, 20480, and one
  // for 1000 gives 16384.
  return (size + page - 1) / page * page;
}

}  // namespace

TSmallStackThread::TSmallStackThread(std::size_t stackSize, std::function<void()> body) {
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "Cannot create a thread");
  error = pthread_attr_setstacksize(&attributes, UsableStackSize(stackSize));
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  // Until this succeeds, owned keeps the callable, so the throw below frees it.
  if (error == 0) error = pthread_create(&thread_, &attributes, RunBody, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "Cannot create a thread");
  owned.release();  // the thread owns it now
}

TSmallStackThread::~TSmallStackThread() { Join(); }

// A second call does nothing, so the destructor may follow an explicit Join; the flag is
// unsynchronised, so calls must not overlap.
void TSmallStackThread::Join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}
