#include "FormsFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/CodePage.h"

THost::THost(const std::string& iniText)
    : Option((Folder / "Option.ini").string()),
      SysOption((Folder / "Option.ini").string()),
      LogFile((Folder / "20260102.LOG").string()),
      Context{.RunMode = 2, .PoliceDevice = &Police, .SysOption = SysOption, .Option = Option, .LogFile = LogFile} {
  if (!iniText.empty()) WriteFileBytes(Folder / "Option.ini", iniText);
  Option.Load();
  SysOption.Load();
}

void THost::UseFreePorts() {
  SysOption.DoorlockPortNo = 0;
  SysOption.PolicePortNo = 0;
  SysOption.MemberPortNo = 0;
}

std::string TcpExchange(uint16_t port, const std::string& request) {
  const int socketId = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socketId < 0) throw std::runtime_error("socket failed");
  // A bound on a broken service, so the test fails instead of hanging.
  timeval limit{.tv_sec = 30, .tv_usec = 0};
  ::setsockopt(socketId, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(socketId, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string bytes = request + '\0';
    if (::send(socketId, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
      char buffer[4096];
      ssize_t received;
      while ((received = ::recv(socketId, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, received);
    }
  }
  ::close(socketId);
  return reply;
}

std::string Ansi(std::u8string_view text) { return Utf8ToAnsi(text); }

QString Ui(std::u8string_view text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}
