#pragma once
// Servers raise their soft limit of open files to the hard one at start: the default soft limit
// (1,024 on most Linux systems) is what a handful of idle peers can use up, while the hard limit
// is what the administrator allows. Windows has no such limit for sockets and files.
#include <cstdint>
#include <optional>
#include <stdexcept>

// Raises the soft limit to the hard one. The soft limit in force afterwards, or none where the
// system has no such limit or it could not be read.
std::optional<uint64_t> RaiseOpenFileLimit();

// Whether a descriptor the system has just given leaves fewer than reserve below the soft limit.
// The system gives the lowest free number, so all below descriptor are in use and at most
// limit - 1 - descriptor are left. Always false where the system has no such limit.
bool WithinDescriptorReserve(uint64_t descriptor, uint64_t reserve);

// Work that could not be done because the process had no descriptor left.
class EOutOfDescriptors : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the process could not open one more descriptor now: its limit, or the system's, is
// reached. Always false where the system has no such limit.
bool OutOfDescriptors();
