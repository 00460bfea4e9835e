#pragma once
// The web door: the run mode's requests over HTTP and WebSocket on the loopback addresses
// (127.0.0.1 and, where the machine has it, ::1), for a PMS that runs in a browser. Each request
// goes to a new handler of the run mode, as on the TCP port, with the same replies and log lines.
//
//   POST /request  one request as the body; 200 with the reply, 422 when there is none
//   GET  /ws       a WebSocket: one text message per request, one per reply, in order
//   POST /photo    the card photo of a read made in the last minute (police only)
//   GET  /status   the program, its version, run mode, TCP port and device as last seen, as JSON
//
// Every 4xx answer carries its reason as application/problem+json.
//   GET  /         a page that tries the run mode's requests
//
// Who may call is TWebAccess's business; the limits below keep a page or a program from
// starving the device or the door.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DeviceSeen.h"
#include "service/NetworkCore.h"
#include "service/RequestServiceUnit.h"

struct TWebLimits {
  // The request line and header fields together; more gets 431.
  std::size_t HeaderSize = 8192;
  // From the first byte of a request to its last: a slower client is closed.
  std::chrono::milliseconds RequestDeadline{10000};
  // A new connection that has not begun its first request by then is closed.
  std::chrono::milliseconds FirstRequestDeadline{5000};
  // A kept-alive connection without a request, or a WebSocket without a frame, is closed after
  // this (a WebSocket is pinged at half of it, so a live page keeps its socket).
  std::chrono::milliseconds IdleDeadline{60000};
  // A reply (an HTTP response, a WebSocket message) the peer has not taken by then: the peer does
  // not read, and its connection is closed.
  std::chrono::milliseconds WriteDeadline{5000};
  // Connections open at once. One more takes the place of the least recently active connection
  // that waits for a request or message, or else of one that has sent requests ahead of its
  // replies (all connections come from this machine, so a cap per address would hold nothing
  // back: a program that floods the door with requests it does not read gives way instead);
  // when every one is busy with a single request, the new one is closed at once.
  std::size_t MaxConnections = 32;
  // Refused origins are logged at most once in this time, with the count of the refusals.
  std::chrono::milliseconds RefusedOriginLogInterval{60000};
  // After the system refused to accept for want of descriptors, the door tries again after this.
  std::chrono::milliseconds AcceptRetry{100};
};

struct TWebDoorSettings {
  uint16_t Port = 0;
  // The origins whose pages may call, besides the door's own (TWebAccess::ParseOrigins).
  std::vector<std::string> Origins;
  TRequestService::THandlerFactory NewHandler;
  // The card photo that POST /photo answers with: the whole photo of a card read in the last
  // minute, or none (404). Runs on a handler thread and may wait for the device. Empty: the
  // mode has no photo (404).
  std::function<std::optional<std::string>()> Photo;
  // For GET /status.
  std::string Program;
  std::string Version;
  int RunMode = 0;
  std::function<uint16_t()> TcpPort;
  // The device as its last card call left it; empty: unknown.
  std::function<TDeviceSeen()> DeviceSeen;
  // One ANSI line for the log, from the network's thread: a refused origin, a photo served, a
  // connection ended by an error, the system out of descriptors.
  TRequestService::TLogLine WriteLog;
  TWebLimits Limits;
};

class TWebDoor {
 public:
  // network: where the door does its socket work and runs its handlers (the network's handler
  // threads, 64 by default, above MaxConnections, so that requests wait only behind photos and
  // pages that sent many at once).
  TWebDoor(TNetworkCore& network, TWebDoorSettings settings);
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
