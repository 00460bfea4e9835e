/*
 * Talks to a service on the loopback address, one TCP connection per exchange. OpenRequest
 * connects and sends, then ReadToClose collects bytes until the service closes and releases the
 * socket; the request helpers combine the two. Text requests get a closing 0x00, and ReadReply
 * expects the same at the end of an answer. Whoever calls OpenRequest owns the socket until it is
 * passed to a reading function.
 */
#include "PmsTestClient.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace {

// The few places where Winsock and POSIX sockets differ.
#ifdef _WIN32
constexpr TPmsSocket NoSocket = INVALID_SOCKET;
constexpr int SendFlags = 0;
constexpr int EndSending = SD_SEND;

// The startup result is kept for the whole process, so after a failed startup every call gives
// NoSocket.
TPmsSocket NewSocket() {
  // Winsock serves a process only after WSAStartup; the count it keeps is never given back here.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : NoSocket;
}
void CloseSocket(TPmsSocket fd) { closesocket(fd); }
// Winsock takes this limit as a count of milliseconds, so 30 seconds become 30000; POSIX takes a
// timeval.
void LimitReads(TPmsSocket fd, int seconds) {
  const DWORD limit = static_cast<DWORD>(seconds) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
}
#else
constexpr TPmsSocket NoSocket = -1;
// A peer that has gone must not end the test program with SIGPIPE.
constexpr int SendFlags = MSG_NOSIGNAL;
constexpr int EndSending = SHUT_WR;

// Close-on-exec keeps programs started by a test from inheriting the socket, which would hold the
// connection open after it is closed here.
TPmsSocket NewSocket() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
void CloseSocket(TPmsSocket fd) { close(fd); }
void LimitReads(TPmsSocket fd, int seconds) {
  timeval limit{.tv_sec = seconds, .tv_usec = 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}
#endif

}  // namespace

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The service sees a real connection that closes without sending a byte.
bool CanConnect(uint16_t port) {
  const TPmsSocket fd = NewSocket();
  if (fd == NoSocket) return false;
  const sockaddr_in address = LoopbackAddress(port);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  CloseSocket(fd);
  return connected;
}

TPmsSocket OpenRequest(uint16_t port, const std::string& bytes, const std::string& source) {
  const TPmsSocket fd = NewSocket();
  if (fd == NoSocket) throw std::runtime_error("socket failed");
  // Port 0 lets the system choose the local port; only the source address is fixed by the caller.
  sockaddr_in from = LoopbackAddress(0);
  if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
    CloseSocket(fd);
    throw std::runtime_error("cannot bind to " + source);
  }
  LimitReads(fd, 30);
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    CloseSocket(fd);
    throw std::runtime_error("cannot connect to the service");
  }
  // send may take only part of the bytes, so the rest is offered again from where it stopped.
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const auto n = send(fd, bytes.data() + sent, static_cast<int>(bytes.size() - sent), SendFlags);
    if (n <= 0) break;  // the service may refuse a request and close early
    sent += static_cast<std::size_t>(n);
  }
  return fd;
}

// A close, an error and the read limit set in OpenRequest all end the loop alike, and whatever
// arrived before is returned. The socket is closed here, so the caller must not use it again.
std::string ReadToClose(TPmsSocket fd) {
  std::string received;
  char buffer[4096];
  for (;;) {
    const auto n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  CloseSocket(fd);
  return received;
}

// No 0x00 at all gives nullopt, while a lone 0x00 gives an empty reply. "OK" followed by 0x00
// gives "OK"; one more byte after that throws.
std::optional<std::string> ReadReply(TPmsSocket fd) {
  const std::string received = ReadToClose(fd);
  const auto end = received.find('\0');
  if (end == std::string::npos) return std::nullopt;
  if (end + 1 != received.size()) throw std::runtime_error("bytes after the reply's 0x00");
  return received.substr(0, end);
}

// The tail goes out after the request's 0x00, to show how the service treats extra bytes.
std::optional<std::string> SendRequest(uint16_t port, const std::string& request, const std::string& tail) {
  return ReadReply(OpenRequest(port, request + std::string(1, '\0') + tail));
}

std::optional<std::string> SendRequestFrom(const std::string& source, uint16_t port, const std::string& request) {
  return ReadReply(OpenRequest(port, request + std::string(1, '\0'), source));
}

std::optional<std::string> SendBytes(uint16_t port, const std::string& bytes) {
  const TPmsSocket fd = OpenRequest(port, bytes);
  // Ends only the sending side: the service reads end of input where no 0x00 was added, and its
  // reply can still arrive.
  shutdown(fd, EndSending);
  return ReadReply(fd);
}

// Returns the raw bytes, with any closing 0x00 still in them. An empty result can also mean that
// the service closed without answering.
std::string TcpExchange(uint16_t port, const std::string& request) {
  TPmsSocket fd = NoSocket;
  try {
    fd = OpenRequest(port, request + std::string(1, '\0'));
  } catch (const std::runtime_error&) {
    return {};  // nobody listens
  }
  return ReadToClose(fd);
}

// Binding to port 0 makes the system pick a port, which getsockname then reads back. The port is
// released before returning, so another program may take it before the caller binds it.
uint16_t FreePort() {
  const TPmsSocket fd = NewSocket();
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  CloseSocket(fd);
  return ntohs(address.sin_port);
}

uint16_t FreePortBeside(uint16_t taken) {
  // The system may hand out a port it has just handed out.
  uint16_t port = FreePort();
  while (port == taken) port = FreePort();
  return port;
}
