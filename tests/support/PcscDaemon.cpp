#include "PcscDaemon.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "PmsTestClient.h"

extern char** environ;

namespace {

constexpr auto StartLimit = std::chrono::seconds(20);
constexpr auto CardLimit = std::chrono::seconds(10);
constexpr int PortAttempts = 5;
const char* const VpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
const char* const DriverFolder = "/usr/lib/pcsc/drivers";

// The reader names of our set-ups carry their port.
std::string ReaderPrefix(uint16_t port) { return "ZRD Test PCD " + std::to_string(port); }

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

bool PortFree(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

int ListeningSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot listen on " + path + ": " + reason);
  }
  return fd;
}

// What the child does between fork and exec; everything in it is safe to call there (the test
// program has threads): plain system calls on texts made before the fork.
struct TChildPlan {
  std::string uidMap, gidMap;
  bool asRoot = false;
  int socket = -1;
  int output = -1;
  pid_t parent = 0;
  std::vector<std::string> environment;  // the last entry is LISTEN_PID=, completed in the child
  std::vector<char*> environmentPointers;
  std::vector<char*> arguments;
};

void Say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// A mount namespace of the daemon's own: a fresh /run (pcscd empties /run/pcscd when it ends)
// and no reader drivers (it would open the machine's USB readers). Not root: a user namespace
// too, in which this user is root.
bool Isolate(const TChildPlan& plan) {
  if (plan.asRoot) {
    if (unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!WriteProcFile("/proc/self/setgroups", "deny") || !WriteProcFile("/proc/self/uid_map", plan.uidMap) ||
        !WriteProcFile("/proc/self/gid_map", plan.gidMap))
      return false;
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0 &&
         mount("tmpfs", DriverFolder, "tmpfs", MS_NOSUID | MS_NODEV | MS_RDONLY, "mode=0755") == 0;
}

[[noreturn]] void RunChild(TChildPlan& plan) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != plan.parent) _exit(1);
  // A process group of its own: when the test program's group loses its shell, the kernel
  // continues that group's stopped processes, which would end a freeze that a test holds.
  setpgid(0, 0);
  dup2(plan.output, STDOUT_FILENO);
  dup2(plan.output, STDERR_FILENO);
  if (!Isolate(plan)) {
    Say("PcscDaemon: pcscd runs without a mount namespace of its own: ");
    Say(std::strerror(errno));
    Say("\n");
  }
  if (plan.socket == 3) {
    fcntl(3, F_SETFD, 0);
  } else {
    dup2(plan.socket, 3);
  }
  // LISTEN_PID=<this pid>, written into the room left for it.
  std::string& listenPid = plan.environment.back();
  char digits[16];
  int count = 0;
  for (pid_t pid = getpid(); pid > 0 && count < 16; pid /= 10) digits[count++] = static_cast<char>('0' + pid % 10);
  std::size_t at = std::strlen("LISTEN_PID=");
  while (count > 0) listenPid[at++] = digits[--count];
  listenPid[at] = '\0';
  execve(plan.arguments[0], plan.arguments.data(), plan.environmentPointers.data());
  Say("PcscDaemon: cannot start pcscd\n");
  _exit(127);
}

}  // namespace

TPcscDaemon& TPcscDaemon::Shared() {
  static TPcscDaemon daemon;
  return daemon;
}

TPcscDaemon::TPcscDaemon() : socketPath_((folder_ / "pcscd.comm").string()) {
  // Before this program's first PC/SC call: the client library reads it once.
  setenv("PCSCLITE_CSOCK_NAME", socketPath_.c_str(), 1);
  std::filesystem::create_directory(folder_ / "readers");
  std::filesystem::copy_file(VpcdDriver, folder_ / "libifdvpcd.so");
  for (int attempt = 0; attempt < PortAttempts; ++attempt) {
    port_ = FreePortPair();
    if (Launch()) return;
    Stop();
  }
  throw std::runtime_error("vpcd found no free port: " + Output());
}

TPcscDaemon::~TPcscDaemon() { Stop(); }

void TPcscDaemon::Configure() {
  WriteFileBytes(folder_ / "readers" / "vpcd",
                 "FRIENDLYNAME \"" + ReaderPrefix(port_) + "\"\n" + "DEVICENAME /dev/null:" + HexText(port_) + "\n" +
                     "LIBPATH " + (folder_ / "libifdvpcd.so").string() + "\n" + "CHANNELID " + HexText(port_) + "\n");
}

bool TPcscDaemon::Launch() {
  Configure();
  TChildPlan plan;
  plan.asRoot = geteuid() == 0;
  plan.uidMap = "0 " + std::to_string(geteuid()) + " 1";
  plan.gidMap = "0 " + std::to_string(getegid()) + " 1";
  plan.parent = getpid();
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("LISTEN_")) plan.environment.emplace_back(*entry);
  plan.environment.emplace_back("LISTEN_FDS=1");
  plan.environment.emplace_back("LISTEN_PID=" + std::string(16, '\0'));
  for (std::string& entry : plan.environment) plan.environmentPointers.push_back(entry.data());
  plan.environmentPointers.push_back(nullptr);
  const std::string config = (folder_ / "readers").string();
  std::string program = "/usr/sbin/pcscd", foreground = "--foreground", configOption = "--config";
  std::string configFolder = config;
  plan.arguments = {program.data(), foreground.data(), configOption.data(), configFolder.data(), nullptr};

  plan.socket = ListeningSocket(socketPath_);
  plan.output = open((folder_ / "pcscd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) RunChild(plan);
  close(plan.socket);
  close(plan.output);
  if (pid_ < 0) throw std::runtime_error("cannot fork for pcscd");

  const auto deadline = std::chrono::steady_clock::now() + StartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("pcscd ended at start: " + Output());
    }
    readerName_ = FindReader();
    if (!readerName_.empty()) return true;
    // vpcd could not listen on the port: another program bound it after it was found free.
    if (Output().find("Address already in use") != std::string::npos) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  throw std::runtime_error("pcscd did not list its virtual reader in time: " + Output());
}

std::string TPcscDaemon::FindReader() const {
  for (const std::string& reader : ListReaders())
    if (reader.starts_with(ReaderPrefix(port_) + " 00 00")) return reader;
  return {};
}

void TPcscDaemon::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  kill(pid_, SIGCONT);  // a test may have frozen it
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
}

void TPcscDaemon::Restart() {
  Stop();
  if (!Launch()) throw std::runtime_error("vpcd's port was taken while pcscd was stopped: " + Output());
}

std::string TPcscDaemon::Output() const { return ReadFileBytes(folder_ / "pcscd.log"); }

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
