#pragma once
// The web door: the run mode's requests over HTTP and WebSocket on the loopback addresses
// (127.0.0.1 and, where the machine has it, ::1), for a PMS that runs in a browser. Each request
// goes to a new handler of the run mode, as on the TCP port, with the same replies and log lines.
//
//   POST /request  one request as the body; 200 with the reply, 422 when there is none
//   GET  /ws       a WebSocket: one text message per request, one per reply, in order
//   POST /photo    the card photo of the last read (police only)
//   GET  /status   the program, its version, run mode and TCP port, as JSON
//   GET  /         a page that tries the run mode's requests
//
// Who may call is TWebAccess's business; the limits below keep a page or a program from
// starving the device or the door.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/RequestServiceUnit.h"

struct TWebLimits {
  // The request line and header fields together; more gets 431.
  std::size_t HeaderSize = 8192;
  // From the first byte of a request to its last: a slower client is closed.
  std::chrono::milliseconds RequestDeadline{10000};
  // A kept-alive connection without a request, or a WebSocket without a frame, is closed after
  // this (a WebSocket is pinged at half of it, so a live page keeps its socket).
  std::chrono::milliseconds IdleDeadline{60000};
  // Connections open at once; one more is closed at once.
  std::size_t MaxConnections = 32;
};

struct TWebDoorSettings {
  uint16_t Port = 0;
  // The origins whose pages may call, besides the door's own (TWebAccess::ParseOrigins).
  std::vector<std::string> Origins;
  TRequestService::THandlerFactory NewHandler;
  // The card photo file that POST /photo answers with; empty: no photo (404).
  std::string PhotoFile;
  // For GET /status.
  std::string Program;
  std::string Version;
  int RunMode = 0;
  std::function<uint16_t()> TcpPort;
  // One ANSI line for the log, from the door's thread: a refused origin.
  TRequestService::TLogLine WriteLog;
  TWebLimits Limits;
};

class TWebDoor {
 public:
  explicit TWebDoor(TWebDoorSettings settings);
  // Stops, then waits without limit for every handler still running: they use the log and the
  // device, which go only after the door.
  ~TWebDoor();

  TWebDoor(const TWebDoor&) = delete;
  TWebDoor& operator=(const TWebDoor&) = delete;

  // Listens on the loopback addresses (port 0 picks a free port). Throws std::runtime_error
  // with a readable text when the port cannot be bound.
  void Start();
  // Stops accepting and closes every connection; a handler busy with the device finishes and
  // its reply goes nowhere. Returns at once.
  void BeginStop();
  // Waits until every connection and handler has ended, at most until deadline; false when
  // some remain.
  bool WaitStopped(std::chrono::steady_clock::time_point deadline);

  // The bound port while listening.
  uint16_t Port() const;

  // The door's insides, which its connections share (WebDoorCore.h).
  struct TImpl;

 private:
  std::unique_ptr<TImpl> impl_;
};
