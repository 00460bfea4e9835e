#pragma once
// Waiting for a socket that another library owns (libpq's): whether it can be read or written
// within a time, on the system's own poll.
#include <chrono>

enum class TSocketEvent { Readable, Writable };

// Whether the socket (a descriptor; on Windows a SOCKET handle as libpq gives it) is ready for
// the event within limit; false also when the wait failed, which the caller's next call on the
// socket then reports.
bool WaitForSocket(long long socket, TSocketEvent event, std::chrono::milliseconds limit);
