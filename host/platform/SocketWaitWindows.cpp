#include "platform/SocketWait.h"

#include <winsock2.h>

#include <algorithm>

bool WaitForSocket(long long socket, TSocketEvent event, std::chrono::milliseconds limit) {
  WSAPOLLFD entry{static_cast<SOCKET>(socket), static_cast<SHORT>(event == TSocketEvent::Readable ? POLLRDNORM : POLLWRNORM),
                  0};
  const long long milliseconds = std::clamp<long long>(limit.count(), 0, 1000 * 1000);
  return WSAPoll(&entry, 1, static_cast<INT>(milliseconds)) > 0;
}
