// reference_server: the server the request service is measured against. It speaks only the
// wire protocol: one thread per accepted connection, read up to the 0x00 (at most 16384 bytes),
// send a fixed reply and its 0x00, close. The reply is the program's own reply for the
// near-free engine's card, so both put the same bytes on the wire. With --work it also does the
// file work a police request must do, and nothing more: one card read at a time deletes the last
// photo and writes the 38,862-byte new one, and the log gets the request's and the reply's entries, each appended to the
// file opened and closed for it under one lock, in the ANSI code page.
//
//   reference_server [--port PORT] [--work FOLDER]   listens (0.0.0.0, backlog 15), prints the port
//   reference_server --print-reply                   prints the reply (UTF-8, no 0x00) and ends
#include <fcntl.h>
#include <iconv.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "FreeCard.h"
#include "FreePhoto.h"

namespace {

constexpr std::size_t MaxRequestLength = 16384;

std::string Gb18030(const std::string& utf8) {
  iconv_t converter = ::iconv_open("GB18030", "UTF-8");
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* at = out.data();
  std::size_t outLeft = out.size();
  ::iconv(converter, &in, &inLeft, &at, &outLeft);
  ::iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

// The file work of a request, when the server is given a folder for it.
struct TWork {
  std::string Photo;  // the photo file
  std::string Log;    // the log file
  std::string Received = Gb18030("收到消息: \r\n");
  std::string Result = Gb18030(std::string("返回结果: \r\n") + FreeCardReply);
  std::mutex Device;
  std::mutex LogLock;

  void WriteLog(const std::string& message) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    const std::string entry = stamp + message + "\r\n";
    const std::lock_guard hold(LogLock);
    const int fd = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, entry.data(), entry.size()) < 0) std::perror("reference_server: log");
    ::close(fd);
  }

  void Do(const std::string& request) {
    WriteLog(Received + request);
    {
      // As the adapter does: the last card's photo goes before the engine writes the new one.
      const std::lock_guard hold(Device);
      ::unlink(Photo.c_str());
      if (!free_photo::WritePhoto(Photo.c_str())) std::perror("reference_server: photo");
    }
    WriteLog(Result);
  }
};

std::optional<TWork> Work;

void Serve(int fd) {
  char buffer[4096];
  std::string request;
  bool complete = false;
  while (!complete) {
    const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    const void* zero = std::memchr(buffer, '\0', static_cast<std::size_t>(received));
    request.append(buffer, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : received);
    if (request.size() > MaxRequestLength) break;
    complete = zero != nullptr;
  }
  if (complete) {
    if (Work) Work->Do(request);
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
  for (int at = 1; at < argc; at += 2) {
    if (at + 1 < argc && std::strcmp(argv[at], "--port") == 0) {
      port = std::atoi(argv[at + 1]);
    } else if (at + 1 < argc && std::strcmp(argv[at], "--work") == 0) {
      Work.emplace();
      Work->Photo = std::string(argv[at + 1]) + "/image.bmp";
      Work->Log = std::string(argv[at + 1]) + "/reference.LOG";
    } else {
      std::fprintf(stderr, "usage: reference_server [--port PORT] [--work FOLDER] | --print-reply\n");
      return 2;
    }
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
