/*
 * Resolves host names on a detached thread while the caller waits for a limited time. Both sides
 * share one TLookup through a shared_ptr, so whichever lets go last frees it. The thread gathers
 * its results in locals and takes the lock only to publish them, which keeps a slow resolver from
 * holding up the caller.
 */
#include "platform/HostLookup.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the lookup's thread hands back; shared, so that a lookup given up on may still end.
struct TLookup {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  std::vector<std::string> Addresses;
  std::string Error;
};

// Windows' resolver is part of its sockets, which a process starts once; elsewhere nothing.
bool SocketsStarted() {
#ifdef _WIN32
  // The static initializer runs once even when threads arrive together, and its outcome, failure
  // included, holds for the rest of the run.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
#else
  return true;
#endif
}

}  // namespace

bool IsNumericAddress(const std::string& host) {
  if (!SocketsStarted()) return false;
  addrinfo hints{};
  // With this flag the text is only parsed and no name server is asked, so the call needs no time
  // limit.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* found = nullptr;
  const bool numeric = ::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0;
  if (found != nullptr) ::freeaddrinfo(found);
  return numeric;
}

std::optional<std::vector<std::string>> LookUpHost(const std::string& host, std::chrono::milliseconds limit) {
  if (!SocketsStarted()) throw EHostLookup("could not translate host name \"" + host + "\": no sockets");
  auto lookup = std::make_shared<TLookup>();
  // Both captures are copies, because the caller may have returned before the resolver does.
  std::thread([lookup, host] {
    addrinfo hints{};
    // Naming one socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    std::vector<std::string> addresses;
    std::string error;
    if (result != 0) {
      error = ::gai_strerror(result);
    } else {
      for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        char text[NI_MAXHOST] = {};
        if (::getnameinfo(at->ai_addr, at->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 &&
            std::find(addresses.begin(), addresses.end(), text) == addresses.end())
          addresses.emplace_back(text);
      }
      ::freeaddrinfo(found);
      if (addresses.empty()) error = "no address";
    }
    const std::lock_guard hold(lookup->Lock);
    lookup->Finished = true;
    lookup->Addresses = addresses;
    lookup->Error = error;
    lookup->Done.notify_all();
  }).detach();
  std::unique_lock hold(lookup->Lock);
  // The predicate covers a lookup that finished before the wait began, as well as spurious
  // wakeups.
  if (!lookup->Done.wait_for(hold, limit, [&] { return lookup->Finished; })) return std::nullopt;
  if (!lookup->Error.empty()) throw EHostLookup("could not translate host name \"" + host + "\": " + lookup->Error);
  return lookup->Addresses;
}
