#pragma once
// The real program, run from a temporary copy of the runnable folder, and a PMS that talks to
// it over TCP. The runnable folder's path comes from the build (ZRD_DIST_DIR).
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TempFolder.h"

// Sends one framed request to 127.0.0.1:port; returns the bytes up to the reply's 0x00
// (without it), or none when the connection closed without a 0x00. tail is sent after the
// request's 0x00 (to check that nothing after it is read).
std::optional<std::string> SendRequest(uint16_t port, const std::string& request, const std::string& tail = "");
// Sends raw bytes and then closes the sending side; the same result as above.
std::optional<std::string> SendBytes(uint16_t port, const std::string& bytes);
// The two halves: connect and send bytes (the connection stays open both ways), then read
// until the service closes and give the reply as above.
int OpenRequest(uint16_t port, const std::string& bytes);
std::optional<std::string> ReadReply(int fd);

// A free TCP port on this machine, picked by binding port 0.
uint16_t FreePort();

class THostProcess {
 public:
  // Copies the program, the adapter and (unless withEngine is false) the engine into a fresh
  // folder and writes Option.ini with a free police port.
  explicit THostProcess(bool withEngine = true);
  // Ends the program (SIGKILL) if a test left it running.
  ~THostProcess();

  const TTempFolder& Folder() const { return folder_; }
  uint16_t Port() const { return port_; }

  // Puts a card on the virtual reader: UTF-8 "Key=Value" lines.
  void PutCard(const std::string& cardText);
  // Makes the virtual reader refuse to start.
  void UnplugReader();

  // Starts the program with the folder as its current directory; returns once the service
  // accepts connections (false when the program ended first or did not listen in time).
  bool Start();
  // Sends SIGTERM and waits for the program; returns its exit status (or -1 on a signal/time out).
  int Terminate();
  // Waits for the program to end by itself; returns its exit status (or -1).
  int WaitForExit();

  // The bytes of the program's log file (the one *.LOG in the folder), and of its standard error.
  std::string LogBytes() const;
  std::string StandardError() const;

 private:
  TTempFolder folder_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};
