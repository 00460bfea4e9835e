#include "PmsTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool CanConnect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in address = LoopbackAddress(port);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

int OpenRequest(uint16_t port, const std::string& bytes, const std::string& source) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in from = LoopbackAddress(0);
  if (inet_pton(AF_INET, source.c_str(), &from.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
    close(fd);
    throw std::runtime_error("cannot bind to " + source);
  }
  timeval limit{.tv_sec = 30, .tv_usec = 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("cannot connect to the service");
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the service may refuse a request and close early
    sent += static_cast<std::size_t>(n);
  }
  return fd;
}

std::string ReadToClose(int fd) {
  std::string received;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return received;
}

std::optional<std::string> ReadReply(int fd) {
  const std::string received = ReadToClose(fd);
  const auto end = received.find('\0');
  if (end == std::string::npos) return std::nullopt;
  if (end + 1 != received.size()) throw std::runtime_error("bytes after the reply's 0x00");
  return received.substr(0, end);
}

std::optional<std::string> SendRequest(uint16_t port, const std::string& request, const std::string& tail) {
  return ReadReply(OpenRequest(port, request + std::string(1, '\0') + tail));
}

std::optional<std::string> SendRequestFrom(const std::string& source, uint16_t port, const std::string& request) {
  return ReadReply(OpenRequest(port, request + std::string(1, '\0'), source));
}

std::optional<std::string> SendBytes(uint16_t port, const std::string& bytes) {
  const int fd = OpenRequest(port, bytes);
  shutdown(fd, SHUT_WR);
  return ReadReply(fd);
}

std::string TcpExchange(uint16_t port, const std::string& request) {
  int fd = -1;
  try {
    fd = OpenRequest(port, request + std::string(1, '\0'));
  } catch (const std::runtime_error&) {
    return {};  // nobody listens
  }
  return ReadToClose(fd);
}

uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

uint16_t FreePortBeside(uint16_t taken) {
  // The system may hand out a port it has just handed out.
  uint16_t port = FreePort();
  while (port == taken) port = FreePort();
  return port;
}
