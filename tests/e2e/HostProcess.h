#pragma once
// The real program, run from a temporary copy of the runnable folder, and a PMS that talks to
// it over TCP. The runnable folder's path comes from the build (ZRD_DIST_DIR).
#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PmsTestClient.h"
#include "TempFolder.h"

// A program of the runnable folder and the Option.ini key of the port it listens on.
struct THostProgram {
  std::string Name;
  std::string PortKey;
};

inline const THostProgram PoliceProgram{"ZRD700KPolice", "PolicePortNo"};
inline const THostProgram MemberProgram{"ZRD700KMember", "MemberPortNo"};
inline const THostProgram DoorlockProgram{"ZRD700KDoorlock", "DoorlockPortNo"};

class THostProcess {
 public:
  // Copies the program, the adapter, the empty Client.mdb and (unless withEngine is false) the
  // engine into a fresh folder and writes Option.ini with a free port for the program.
  explicit THostProcess(bool withEngine = true, const THostProgram& program = PoliceProgram);
  // Ends the program (SIGKILL) if a test left it running.
  ~THostProcess();

  const TTempFolder& Folder() const { return folder_; }
  uint16_t Port() const { return port_; }
  // A free port for the program's web door, other than Port(); the test writes it to Option.ini.
  uint16_t WebPort();

  // Puts a card on the virtual reader: UTF-8 "Key=Value" lines.
  void PutCard(const std::string& cardText);
  // Makes the virtual reader refuse to start, and start again.
  void UnplugReader();
  void PlugReader();

  // The umask the program starts with (its parent's unless set).
  void SetUmask(mode_t mask) { umask_ = mask; }
  // The soft limit of open files the program starts with (its parent's unless set), and the hard
  // one when given (its parent's otherwise).
  void SetOpenFileLimit(rlim_t soft, std::optional<rlim_t> hard = std::nullopt) {
    openFileLimit_ = soft;
    hardOpenFileLimit_ = hard;
  }

  // Starts the program with the folder as its current directory; returns once the program says
  // it listens on Port() (false when it ended first or did not listen in time). Another program
  // may take a port between its choice and the program's start: the program is then started
  // again on another one, written over the old one in Option.ini; so too for WebPort().
  bool Start();
  // After Start with a web door in Option.ini: waits (at most 30 s) until standard error holds the
  // whole line that names both doors' ports; false when it never did.
  bool WaitUntilBothDoorsListen();
  // Starts the program and returns once it takes a termination signal in order (its signal
  // thread runs), without waiting for the service; false when it ended first or took too long.
  bool StartWithoutListening();
  // Sends SIGTERM and waits for the program; returns its exit status (or -1 on a signal/time out).
  int Terminate();
  // Waits for the program to end by itself; returns its exit status (or -1).
  int WaitForExit();

  // The bytes of the program's log file (the one *.LOG in the folder), and of its standard error.
  std::string LogBytes() const;
  std::string StandardError() const;
  // The running program's limit of open files, soft and hard, as the system reports it.
  std::optional<std::pair<std::string, std::string>> OpenFileLimits() const;

 private:
  void Launch();
  enum class EListening { Listens, Ended, Clash, TimedOut };
  EListening WaitUntilListening();
  void MoveToAnotherPort(uint16_t& port);

  TTempFolder folder_;
  const std::string programName_;
  const std::string portKey_;
  uint16_t port_ = 0;
  uint16_t webPort_ = 0;
  pid_t pid_ = -1;
  std::optional<mode_t> umask_;
  std::optional<rlim_t> openFileLimit_;
  std::optional<rlim_t> hardOpenFileLimit_;
};

// The log's entries, each without its time stamp, converted to UTF-8. Fails the test when the
// log is not a sequence of whole entries "yyyy-mm-dd hh:nn:ss " + message + CR LF.
std::vector<std::string> AllLogEntries(const std::string& log);
// The words of the start-up entry "<program> accepts connections from ...".
inline constexpr const char* ReachWords = " accepts connections from ";
// The entries less the start-up entry that names who may connect (its own tests read it).
std::vector<std::string> LogEntries(const std::string& log);
