// idle_clients: holds COUNT connections to the service open without sending a byte, as PMS
// clients that connected and wait. They are opened one every PACE microseconds, since the
// listener's backlog holds only 15 and drops a burst of connects. Prints "held N" once all are
// open, then holds them until the process is ended (SIGTERM), which closes them all. With
// --give-up-s it stops opening after that many seconds and holds what it has.
//
//   idle_clients --port PORT [--count N] [--pace-us MICROSECONDS] [--give-up-s SECONDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  int port = 0;
  int count = 300;
  int paceUs = 5000;
  double giveUpS = 0;  // none
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--port") port = std::atoi(argv[i + 1]);
    else if (name == "--count") count = std::atoi(argv[i + 1]);
    else if (name == "--pace-us") paceUs = std::atoi(argv[i + 1]);
    else if (name == "--give-up-s") giveUpS = std::atof(argv[i + 1]);
    else port = 0;
  }
  if (argc % 2 == 0 || port <= 0 || count <= 0 || paceUs < 0 || giveUpS < 0) {
    std::fprintf(stderr, "usage: idle_clients --port PORT [--count N] [--pace-us MICROSECONDS] [--give-up-s SECONDS]\n");
    return 2;
  }

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::vector<int> held;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("idle_clients: connect");
      return 1;
    }
    held.push_back(fd);
    if (paceUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(paceUs));
    if (giveUpS > 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > giveUpS) break;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("held %zu (opened in %.2f s)\n", held.size(), seconds);
  std::fflush(stdout);
  for (;;) ::pause();  // until SIGTERM ends the process and the system closes the connections
}
