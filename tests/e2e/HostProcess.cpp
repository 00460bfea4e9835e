/*
 * Runs one program of the runnable folder as a child process in a temporary folder of its own, so
 * that end-to-end tests drive the real binary. The constructor fills the folder and writes
 * Option.ini; Launch forks and executes the program with its standard error sent to stderr.txt,
 * and the waiting methods poll that file, the child's state or /proc every 20 ms until a deadline.
 * The child's process id is the shared state: it goes back to -1 once the child is reaped, and a
 * child still held is killed by the destructor. Card files, umask, limits and the web port must be
 * set before a start, since the program is given them at launch. The free functions at the end cut
 * the log's bytes into entries for the tests to compare.
 */
#include "HostProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace fs = std::filesystem;

namespace {

// How often a program is started on other ports when another program took its port first.
constexpr int PortAttempts = 5;

// Waits for a child with a bound; -1 when it did not end in time or ended by a signal.
int WaitFor(pid_t& pid, std::chrono::seconds limit) {
  // The caller's process id is cleared only once the child is reaped. After a time-out it stays
  // set, so that the destructor can still kill the child.
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a signal mask of a /proc status text ("SigBlk:", "SigIgn:") holds the signal.
bool InSignalMask(const std::string& status, const std::string& field, int signal) {
  // The field's name is followed by a tab and the mask in hexadecimal, and stoull skips the tab
  // and stops at the line's end. Signal n is bit n - 1: SIGTERM is 15, so a mask of 4000 has it
  // set. A text without the field, such as an empty one, counts as not holding the signal.
  const auto at = status.find(field);
  if (at == std::string::npos) return false;
  const unsigned long long bits = std::stoull(status.substr(at + field.size(), 24), nullptr, 16);
  return (bits >> (signal - 1) & 1) != 0;
}

}  // namespace

THostProcess::THostProcess(bool withEngine, const THostProgram& program)
    : programName_(program.Name), portKey_(program.PortKey) {
  const fs::path dist = ZRD_DIST_DIR;
  for (const auto& entry : fs::directory_iterator(dist)) {
    const std::string name = entry.path().filename().string();
    // The adapter is matched by the start of its name, so names with a version suffix come along
    // too, and symbolic links are copied as links rather than as second copies of the library.
    if (name == programName_ || name == "Client.mdb" || name.starts_with("libZRD_700K.so") ||
        (withEngine && name == "libVexlo.so"))
      fs::copy(entry.path(), folder_.Path() / name, fs::copy_options::copy_symlinks);
  }
  port_ = FreePort();
  WriteFileBytes(folder_ / "Option.ini", "[SysOption]\r\n" + program.PortKey + "=" + std::to_string(port_) + "\r\n");
}

THostProcess::~THostProcess() {
  // The check matters: kill and waitpid take -1 to mean every process that may be signalled and
  // any child.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void THostProcess::PutCard(const std::string& cardText) { WriteFileBytes(folder_ / "card.txt", cardText); }

void THostProcess::UnplugReader() { WriteFileBytes(folder_ / "reader-unplugged", ""); }

void THostProcess::PlugReader() { std::filesystem::remove(folder_ / "reader-unplugged"); }

void THostProcess::Launch() {
  const std::string program = (folder_ / programName_).string();
  // Emptied before the program starts, so that nothing read afterwards is an earlier run's.
  const int errors = open((folder_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errors < 0) throw std::runtime_error("cannot make stderr.txt");
  pid_ = fork();
  if (pid_ == 0) {
    // From here to execl this is the child. It leaves by _exit, so that the test process's exit
    // handlers and buffered output do not run twice, and each failing step has its own exit
    // status.
    if (chdir(folder_.Path().c_str()) != 0) _exit(126);
    // The descriptor dup2 makes does not inherit O_CLOEXEC, so standard error stays open across
    // execl while the original descriptor closes.
    if (dup2(errors, STDERR_FILENO) < 0) _exit(125);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (umask_) ::umask(*umask_);
    if (openFileLimit_) {
      rlimit limit{};
      if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(124);
      limit.rlim_cur = *openFileLimit_;
      // Without a hard limit of its own the child keeps its parent's, and a soft limit above the
      // hard one makes setrlimit fail, which ends the child with 124.
      if (hardOpenFileLimit_) limit.rlim_max = *hardOpenFileLimit_;
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(124);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errors);
}

uint16_t THostProcess::WebPort() {
  // Chosen on the first call and then kept, unless a clash moves it. Zero means that the test uses
  // no web door.
  if (webPort_ == 0) webPort_ = FreePortBeside(port_);
  return webPort_;
}

bool THostProcess::Start() {
  for (int attempt = 0; attempt < PortAttempts; ++attempt) {
    Launch();
    const EListening listening = WaitUntilListening();
    // Only a clash is worth another attempt; by then the port has already been changed in
    // Option.ini.
    if (listening != EListening::Clash) return listening == EListening::Listens;
    // The program may still be running after a clash, and Launch overwrites the process id, so
    // this child is ended and reaped first.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  return false;
}

// Reads the program's standard error until it names its own port as listening, or a port of
// ours as taken.
THostProcess::EListening THostProcess::WaitUntilListening() {
  const std::string listens = programName_ + " listens on port " + std::to_string(port_);
  const auto taken = [this](const std::string& errors, const std::string& door, uint16_t port) {
    // The colon after the number keeps port 4100 from matching a line about port 41001.
    return port != 0 && errors.find(programName_ + " could not listen on " + door + std::to_string(port) + ": ") !=
                            std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return EListening::Ended;
    }
    // The failure lines come before the listening line.
    const std::string errors = StandardError();
    if (taken(errors, "port ", port_)) {
      MoveToAnotherPort(port_);
      return EListening::Clash;
    }
    if (taken(errors, "web port ", webPort_)) {
      MoveToAnotherPort(webPort_);
      return EListening::Clash;
    }
    // What must follow the number rules out a longer port number and a line only partly written so
    // far.
    if (errors.find(listens + "\n") != std::string::npos || errors.find(listens + " and on ") != std::string::npos)
      return EListening::Listens;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return EListening::TimedOut;
}

bool THostProcess::WaitUntilBothDoorsListen() {
  // Uses the web port as it stands, so WebPort() must have been called before.
  const std::string line = programName_ + " listens on port " + std::to_string(port_) + " and on http://127.0.0.1:" +
                           std::to_string(webPort_) + "/\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (StandardError().find(line) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Moves port (port_ or webPort_) to another free port, in Option.ini too, wherever a key holds it.
void THostProcess::MoveToAnotherPort(uint16_t& port) {
  // Both current ports are excluded, so the two doors never end up on the same one.
  uint16_t next = 0;
  do next = FreePort();
  while (next == port_ || next == webPort_);
  const std::string old = "=" + std::to_string(port);
  std::string ini = ReadFileBytes(folder_ / "Option.ini");
  for (std::size_t at = ini.find(old); at != std::string::npos; at = ini.find(old, at + 1)) {
    const std::size_t end = at + old.size();
    // A digit after the match means a longer number: with old port 4100, "=41001" is left alone.
    if (end == ini.size() || !std::isdigit(static_cast<unsigned char>(ini[end])))
      ini.replace(at, old.size(), "=" + std::to_string(next));
  }
  WriteFileBytes(folder_ / "Option.ini", ini);
  // The parameter refers to the member itself, so the next launch is awaited on the new number.
  port = next;
}

bool THostProcess::StartWithoutListening() {
  Launch();
  // Its main thread blocks SIGTERM first thing, for the signal thread to take it.
  const fs::path status = "/proc/" + std::to_string(pid_) + "/status";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    // Both are the program's own doing: a sanitizer's start-up may block signals for a moment
    // before main, but never ignores broken pipes.
    const std::string text = ReadFileBytes(status);
    if (InSignalMask(text, "SigIgn:", SIGPIPE) && InSignalMask(text, "SigBlk:", SIGTERM)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int THostProcess::Terminate() {
  // With no child held nothing is sent, and the wait below gives -1 at once.
  if (pid_ > 0) kill(pid_, SIGTERM);
  return WaitFor(pid_, std::chrono::seconds(30));
}

int THostProcess::WaitForExit() { return WaitFor(pid_, std::chrono::seconds(30)); }

std::string THostProcess::LogBytes() const {
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    if (entry.path().extension() == ".LOG") return ReadFileBytes(entry.path());
  return {};
}

std::string THostProcess::StandardError() const { return ReadFileBytes(folder_ / "stderr.txt"); }

std::vector<std::string> AllLogEntries(const std::string& log) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < log.size()) {
    // The time stamp with its trailing space is 20 bytes: 10 for the date, 1, 8 for the time, 1.
    EXPECT_TRUE(std::regex_match(log.substr(start, 20), stamp)) << "no time stamp at byte " << start;
    // An entry ends at the CR LF that is followed by the next time stamp or by the end.
    std::size_t end = log.find("\r\n", start + 20);
    // A message may hold CR LF itself, as a logged request does, so a line break not followed by a
    // stamp belongs to the entry.
    while (end != std::string::npos && end + 2 < log.size() &&
           !std::regex_match(log.substr(end + 2, 20), stamp))
      end = log.find("\r\n", end + 2);
    if (end == std::string::npos) {
      ADD_FAILURE() << "entry not ended by CR LF at byte " << start;
      break;
    }
    // Offsets count the log's own bytes, so conversion comes after cutting. For a first entry with
    // the message "hi", end is 22, the 2 bytes from 20 are taken and the next entry starts at 24.
    entries.push_back(AnsiToUtf8(log.substr(start + 20, end - start - 20)));
    start = end + 2;
  }
  return entries;
}

std::vector<std::string> LogEntries(const std::string& log) {
  std::vector<std::string> entries = AllLogEntries(log);
  std::erase_if(entries, [](const std::string& entry) { return entry.find(ReachWords) != std::string::npos; });
  return entries;
}

std::optional<std::pair<std::string, std::string>> THostProcess::OpenFileLimits() const {
  // "Max open files            1024                 4096                 files"
  std::istringstream limits(ReadFileBytes("/proc/" + std::to_string(pid_) + "/limits"));
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    // The label itself has spaces, so it is cut off before the words are read. The limits stay
    // text because the system may write "unlimited".
    std::istringstream words(line.substr(std::string("Max open files").size()));
    std::string soft, hard;
    if (words >> soft >> hard) return std::pair{soft, hard};
  }
  return std::nullopt;
}
