#include "platform/SocketWait.h"

#include <poll.h>

#include <algorithm>

bool WaitForSocket(long long socket, TSocketEvent event, std::chrono::milliseconds limit) {
  pollfd entry{static_cast<int>(socket), static_cast<short>(event == TSocketEvent::Readable ? POLLIN : POLLOUT), 0};
  const long long milliseconds = std::clamp<long long>(limit.count(), 0, 1000 * 1000);
  return poll(&entry, 1, static_cast<int>(milliseconds)) > 0;
}
