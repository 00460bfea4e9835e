#include "platform/HostLookup.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <algorithm>

#include "platform/BoundedCalls.h"

namespace {

// What a lookup's thread hands back: the addresses, or why there are none.
struct TLookup {
  std::vector<std::string> Addresses;
  std::string Error;
};

// The threads for the lookups: a store looks its server's name up only to connect, and waits a
// few seconds after a failure before it tries again, so a few threads serve even a resolver that
// holds each of them for long; further lookups wait in turn within their limit. At the
// program's end a lookup still running is one its caller gave up on; the end waits a moment for
// it, not the many seconds the resolver may still take (see TBoundedCalls).
constexpr std::size_t LookupThreads = 4;
constexpr std::chrono::milliseconds LookupEndWait{1000};

TBoundedCalls& LookupCalls() {
  static TBoundedCalls calls(LookupThreads, LookupEndWait);
  return calls;
}

TLookup Resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  TLookup lookup;
  if (result != 0) {
    lookup.Error = ::gai_strerror(result);
    return lookup;
  }
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(at->ai_addr, at->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0 &&
        std::find(lookup.Addresses.begin(), lookup.Addresses.end(), text) == lookup.Addresses.end())
      lookup.Addresses.emplace_back(text);
  }
  ::freeaddrinfo(found);
  if (lookup.Addresses.empty()) lookup.Error = "no address";
  return lookup;
}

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
  const std::optional<TLookup> lookup =
      LookupCalls().CallWithin<TLookup>(std::chrono::steady_clock::now() + limit, [host] { return Resolve(host); });
  if (!lookup) return std::nullopt;
  if (!lookup->Error.empty()) throw EHostLookup("could not translate host name \"" + host + "\": " + lookup->Error);
  return lookup->Addresses;
}
