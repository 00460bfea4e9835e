// reference_server: the bare server the request service is measured against. It speaks only the
// wire protocol: one thread per accepted connection, read up to the 0x00 (at most 16384 bytes),
// send a fixed reply and its 0x00, close. The reply is the program's own reply for the
// near-free engine's card, so both put the same bytes on the wire.
//
//   reference_server [--port PORT]   listens (0.0.0.0, backlog 15) and prints the bound port
//   reference_server --print-reply   prints the reply (UTF-8, no 0x00) and ends
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "FreeCard.h"

namespace {

constexpr std::size_t MaxRequestLength = 16384;

void Serve(int fd) {
  char buffer[4096];
  std::size_t total = 0;
  bool complete = false;
  while (!complete) {
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    const void* zero = std::memchr(buffer, '\0', static_cast<std::size_t>(received));
    total += zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : received;
    if (total > MaxRequestLength) break;
    complete = zero != nullptr;
  }
  if (complete) {
    static const std::string reply = std::string(FreeCardReply) + '\0';
    std::size_t sent = 0;
    while (sent < reply.size()) {
      const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--print-reply") == 0) {
    std::fputs(FreeCardReply, stdout);
    return 0;
  }
  int port = 0;
  if (argc == 3 && std::strcmp(argv[1], "--port") == 0) port = std::atoi(argv[2]);
  else if (argc != 1) {
    std::fprintf(stderr, "usage: reference_server [--port PORT] | --print-reply\n");
    return 2;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 15) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("reference_server");
    return 1;
  }
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);

  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      ::usleep(1000);  // out of descriptors: wait instead of spinning
      continue;
    }
    std::thread(Serve, fd).detach();
  }
}
