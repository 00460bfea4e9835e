#include "PcscDaemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PmsTestClient.h"

namespace {

constexpr uint16_t SystemVpcdPort = 35963;
constexpr auto StartLimit = std::chrono::seconds(20);
constexpr auto CardLimit = std::chrono::seconds(10);

// The reader names of our own set-ups carry their port, so that a pcscd left running is found.
std::string OwnReaderPrefix(uint16_t port) { return "ZRD Test PCD " + std::to_string(port); }

// The readers pcscd lists now; empty when it does not answer or has none.
std::vector<std::string> ListReaders() {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return {};
  std::vector<std::string> readers;
  DWORD length = 0;
  if (SCardListReaders(context, nullptr, nullptr, &length) == SCARD_S_SUCCESS) {
    std::string names(length, '\0');
    if (SCardListReaders(context, nullptr, names.data(), &length) == SCARD_S_SUCCESS)
      for (std::size_t at = 0; at < names.size() && names[at] != '\0';) {
        const std::size_t end = names.find('\0', at);
        readers.push_back(names.substr(at, end - at));
        at = end + 1;
      }
  }
  SCardReleaseContext(context);
  return readers;
}

bool PcscdAnswers() {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return false;
  SCardReleaseContext(context);
  return true;
}

bool PortFree(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}

// A free port whose next port is free too: vpcd serves two slots, on the port and the next.
uint16_t FreePortPair() {
  for (;;) {
    const uint16_t port = FreePort();
    if (port < 65535 && PortFree(static_cast<uint16_t>(port + 1))) return port;
  }
}

std::string HexText(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

}  // namespace

TPcscDaemon::TPcscDaemon() {
  if (PcscdAnswers()) {
    for (const std::string& reader : ListReaders()) {
      uint16_t port = 0;
      if (reader.starts_with("Virtual PCD 00 00")) port = SystemVpcdPort;
      else if (std::sscanf(reader.c_str(), "ZRD Test PCD %hu", &port) != 1 || reader.find(" 00 00") == std::string::npos)
        continue;
      port_ = port;
      readerName_ = reader;
      return;
    }
    throw std::runtime_error("a pcscd runs but has no virtual reader (vsmartcard-vpcd) to test with");
  }
  port_ = FreePortPair();
  WriteFileBytes(folder_ / "vpcd",
                 "FRIENDLYNAME \"" + OwnReaderPrefix(port_) + "\"\n" + "DEVICENAME /dev/null:" + HexText(port_) +
                     "\n" + "LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n" +
                     "CHANNELID " + HexText(port_) + "\n");
  Launch();
}

TPcscDaemon::~TPcscDaemon() { Stop(); }

void TPcscDaemon::Launch() {
  const std::string log = (folder_ / "pcscd.log").string();
  const std::string config = folder_.Path().string();
  pid_ = fork();
  if (pid_ == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    execlp("pcscd", "pcscd", "--foreground", "--config", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + StartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("pcscd ended at start: " + ReadFileBytes(folder_ / "pcscd.log"));
    }
    readerName_ = FindReader();
    if (!readerName_.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("pcscd did not list its virtual reader in time: " + ReadFileBytes(folder_ / "pcscd.log"));
}

std::string TPcscDaemon::FindReader() const {
  for (const std::string& reader : ListReaders())
    if (reader.starts_with(OwnReaderPrefix(port_) + " 00 00")) return reader;
  return {};
}

bool TPcscDaemon::Stop() {
  if (pid_ <= 0) return false;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + StartLimit;
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  return true;
}

void TPcscDaemon::Restart() {
  Stop();
  Launch();
}

bool TPcscDaemon::WaitForCard(bool present) const {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return false;
  SCARD_READERSTATE state{};
  state.szReader = readerName_.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  bool reached = false;
  const auto deadline = std::chrono::steady_clock::now() + CardLimit;
  while (!reached && std::chrono::steady_clock::now() < deadline) {
    // Returns at once for the first call, then at each change or after the slice.
    const LONG result = SCardGetStatusChange(context, 200, &state, 1);
    if (result != SCARD_S_SUCCESS && result != SCARD_E_TIMEOUT) break;
    state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    const bool cardThere = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
    reached = cardThere == present;
  }
  SCardReleaseContext(context);
  return reached;
}
