#pragma once
// pcscd for a test, with one virtual reader (vpcd) for a card emulator to connect to. When a
// pcscd already runs (a developer's own, or a test's that ended without stopping it) it is used
// as it is: its reader of the system's vpcd set-up (port 35963) or one this class configured;
// otherwise one is started in the foreground with a reader set-up of its own on a free port,
// and stopped again when the object goes. pcscd needs root or write access to /run/pcscd.
// Only one pcscd runs on a machine: tests that use it must not run at the same time (the
// build gives them one resource lock).
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "TempFolder.h"

class TPcscDaemon {
 public:
  // Throws std::runtime_error when no pcscd runs and none could be started.
  TPcscDaemon();
  ~TPcscDaemon();
  TPcscDaemon(const TPcscDaemon&) = delete;
  TPcscDaemon& operator=(const TPcscDaemon&) = delete;

  uint16_t VpcdPort() const { return port_; }
  // The full name of the virtual reader that port serves, as PC/SC lists it.
  const std::string& ReaderName() const { return readerName_; }
  // Waits, within a bound, until pcscd sees a card on the reader (or none); false when it did not.
  bool WaitForCard(bool present) const;
  // Stops the pcscd this object started; false when it started none.
  bool Stop();
  // Starts it again on the same port after Stop.
  void Restart();

 private:
  void Launch();
  // The name of the reader that serves the port, when pcscd lists one.
  std::string FindReader() const;

  TTempFolder folder_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  std::string readerName_;
};
