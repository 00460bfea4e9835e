#pragma once
// A pcscd of the test program's own, with one virtual reader (vpcd) for a card emulator to
// connect to. A pcscd or a reader already on the machine is never used or touched:
// - the daemon serves only a listening Unix socket in a private folder, handed to it the systemd
//   way (descriptor 3, LISTEN_FDS=1, LISTEN_PID = its own pid), and PCSCLITE_CSOCK_NAME points
//   this program's PC/SC calls, and every program it starts, at that socket;
// - its readers come from a private configuration folder (-c) holding one vpcd entry on a free
//   port, with the vpcd driver copied beside it;
// - it runs in a mount namespace of its own (a user namespace too when not run as root), with a
//   fresh /run, so its clean-up of /run/pcscd never reaches the machine's pcscd.pid, and with the
//   reader drivers' folder hidden, so it never opens a USB reader of the machine. Where no
//   namespace can be made it runs without one and its standard error says so.
// The client library reads PCSCLITE_CSOCK_NAME once per process, so a test program has one daemon:
// Shared() starts it at first use and it ends with the program (or with its parent, if killed).
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "TempFolder.h"

class TPcscDaemon {
 public:
  // The test program's daemon, started at the first call. Throws std::runtime_error when it
  // cannot be started.
  static TPcscDaemon& Shared();

  ~TPcscDaemon();
  TPcscDaemon(const TPcscDaemon&) = delete;
  TPcscDaemon& operator=(const TPcscDaemon&) = delete;

  uint16_t VpcdPort() const { return port_; }
  // The full name of the virtual reader that port serves, as PC/SC lists it.
  const std::string& ReaderName() const { return readerName_; }
  pid_t Pid() const { return pid_; }
  // Waits, within a bound, until pcscd sees a card on the reader (or none); false when it did not.
  bool WaitForCard(bool present) const;
  // Stops the daemon (a client then finds no service); Restart starts it again on the same socket
  // and port.
  void Stop();
  void Restart();
  // What the daemon wrote on its standard output and error since it was last started.
  std::string Output() const;

 private:
  TPcscDaemon();
  // Writes the reader configuration for port_ and starts pcscd; false when vpcd could not take
  // the port (another program took it in the meantime).
  bool Launch();
  void Configure();
  std::string FindReader() const;

  TTempFolder folder_;
  std::string socketPath_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string readerName_;
};
