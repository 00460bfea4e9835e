/*
 * Relays each client connection to the server on two threads: Serve copies the client's bytes
 * unread, while PassServerMessages cuts the server's stream into protocol messages so that a hold
 * begins exactly at a message boundary. holdAfterError_ arms the hold and holding_ is the hold in
 * effect; both apply to all connections of the proxy. They, stopping_ and the socket list are
 * shared under lock_, and released_ wakes the threads that wait on them.
 */
#include "PostgresProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "PmsTestClient.h"

namespace {

// Reads exactly size bytes; false at the end of the stream or on an error.
bool ReadAll(int socket, char* data, std::size_t size) {
  // recv may return fewer bytes than asked for, so it is repeated. Size 0 succeeds without
  // reading, as for a message with no body.
  while (size > 0) {
    const ssize_t got = ::recv(socket, data, size, 0);
    if (got <= 0) return false;
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool WriteAll(int socket, const char* data, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would end
    // the test program.
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

TPostgresProxy::TPostgresProxy(uint16_t serverPort) : serverPort_(serverPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = LoopbackAddress(0);
  // Binding port 0 lets the system choose; getsockname then writes the chosen port into address.
  // The accepting thread starts last, when listener_ and port_ are set.
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error(std::string("proxy: ") + std::strerror(errno));
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

TPostgresProxy::~TPostgresProxy() {
  {
    const std::lock_guard hold(lock_);
    stopping_ = true;
    holding_ = false;
    // Shutting a socket down wakes a thread blocked in recv on it.
    for (const int socket : sockets_) ::shutdown(socket, SHUT_RDWR);
  }
  released_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  // The acceptor ends first, since it adds to threads_; after that the list can be walked. Sockets
  // are closed only after all joins, so no thread uses a descriptor number that was given out
  // again.
  acceptor_.join();
  for (std::thread& thread : threads_) thread.join();
  for (const int socket : sockets_) ::close(socket);
  ::close(listener_);
}

void TPostgresProxy::HoldAfterError() {
  const std::lock_guard hold(lock_);
  holdAfterError_ = true;
}

void TPostgresProxy::Release() {
  {
    const std::lock_guard hold(lock_);
    holdAfterError_ = false;
    holding_ = false;
  }
  released_.notify_all();
}

void TPostgresProxy::Accept() {
  for (;;) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // Checking stopping_ and adding the socket under one lock means the destructor either finds
    // the socket in the list or makes this loop end.
    const std::lock_guard hold(lock_);
    if (client < 0 || stopping_) {
      if (client >= 0) ::close(client);
      return;
    }
    sockets_.push_back(client);
    threads_.emplace_back([this, client] { Serve(client); });
  }
}

void TPostgresProxy::Serve(int client) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = LoopbackAddress(serverPort_);
  {
    const std::lock_guard hold(lock_);
    // Listed before the check, so the destructor closes it even when this returns early.
    sockets_.push_back(server);
    if (stopping_) return;
  }
  if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::shutdown(client, SHUT_RDWR);
    return;
  }
  std::thread toClient([this, server, client] { PassServerMessages(server, client); });
  char buffer[8192];
  for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;)
    if (!WriteAll(server, buffer, static_cast<std::size_t>(got))) break;
  ::shutdown(server, SHUT_RDWR);
  // The shutdown above ends the other thread's read. It must be joined here, as destroying a
  // joinable thread ends the program.
  toClient.join();
}

void TPostgresProxy::PassServerMessages(int server, int client) {
  // Each message: a type byte, then a 32-bit big-endian length that counts itself.
  for (;;) {
    char header[5];
    if (!ReadAll(server, header, sizeof header)) break;
    uint32_t length = 0;
    std::memcpy(&length, header + 1, 4);
    length = ntohl(length);
    std::string message(header, sizeof header);
    // The length counts its own 4 bytes but not the type byte: length 5 gives 5 + 1 = 6 bytes in
    // all, length 4 gives the header alone.
    message.resize(sizeof header + (length >= 4 ? length - 4 : 0));
    if (!ReadAll(server, message.data() + sizeof header, message.size() - sizeof header)) break;
    {
      std::unique_lock hold(lock_);
      // A held thread keeps the one message it has read; later ones wait in the socket, so order
      // is kept after Release.
      released_.wait(hold, [this] { return !holding_ || stopping_; });
      if (stopping_) break;
      // Set after the wait, so the error itself still goes to the client and the next message is
      // the first one held.
      if (header[0] == 'E' && holdAfterError_) holding_ = true;
    }
    if (!WriteAll(client, message.data(), message.size())) break;
  }
  ::shutdown(client, SHUT_RDWR);
}
