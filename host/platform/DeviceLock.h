#pragma once
// The one lock of a device, held for one device call. A call made for a PMS request that had to
// wait for the lock (another request or a dialog held it) is carried out only when the PMS still
// waits for its answer: a card issued for a PMS that has given up would be a card it believes
// was never made.
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>

// Whether whoever asked for the call still waits for its result; empty: always.
using TStillWanted = std::function<bool()>;

class ERequestAbandoned : public std::runtime_error {
 public:
  ERequestAbandoned() : std::runtime_error("The PMS closed the connection while the request waited for the device") {}
};

// Takes lock. When it had to wait and stillWanted says no, lets it go and throws
// ERequestAbandoned: the device is not called.
std::unique_lock<std::mutex> LockForCall(std::mutex& lock, const TStillWanted& stillWanted);

// The same with a deadline for the wait: an empty lock when it could not be taken by then.
std::unique_lock<std::timed_mutex> LockForCallUntil(std::timed_mutex& lock, const TStillWanted& stillWanted,
                                                    std::chrono::steady_clock::time_point deadline);
