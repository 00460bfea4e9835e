#pragma once
// The request service: listens on the run mode's port (TTcpPort: one request up to 0x00 per
// connection, on the network the web door shares), hands each request, decoded, to a new handler
// on a handler thread, and
// reports its start and stop lines to the main window's memo. The web door hands its requests
// to ExecuteRequest as well.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/WriteLine.h"
#include "platform/AddressFilter.h"
#include "service/Connection.h"
#include "service/LogLineLimit.h"
#include "service/MessageHandlerUnit.h"
#include "service/NetworkCore.h"
#include "service/TcpPort.h"

// How long stopping waits for handlers still running.
inline constexpr std::chrono::milliseconds StopWait{5000};
// Lines that peers cause by connecting are logged at most once in this time, each kind apart.
inline constexpr std::chrono::milliseconds PeerLineInterval{60000};

// Makes the run mode's handler for one request.
using THandlerFactory = std::function<std::unique_ptr<TMessageHandler>()>;

// One request's work, on a handler thread: a new handler of the run mode gets the request (the
// bytes the door framed, UTF-8) decoded, and may send its reply on the connection. Any failure
// ends the request quietly on the wire (no reply but one already sent); a request the handler
// could not read leaves one line of why in writeLog.
void ExecuteRequest(const THandlerFactory& newHandler, TConnection& connection, std::string_view request,
                    const TWriteLine& writeLog = {}) noexcept;

class TRequestService {
 public:
  using THandlerFactory = ::THandlerFactory;
  // line: ANSI text for the main window's memo; called on the main thread only.
  using TInfoLine = TWriteLine;
  // line: ANSI text for the log; called on any thread.
  using TLogLine = TWriteLine;

  // network: where the port does its socket work and runs its handlers; port: the run mode's
  // port from the settings; startLine: the run mode's start line (ANSI);
  // newHandler: makes the run mode's handler for one connection; stopWait: how long
  // StopService waits for handlers; allowedClients: the peers that may connect, any
  // other is closed at once, unread, with the line "拒绝连接: " + its address in writeLog (at
  // most one such line per peerLineInterval, with the count of refusals).
  TRequestService(TNetworkCore& network, uint16_t port, std::string startLine, THandlerFactory newHandler,
                  TInfoLine appendInfoLine, std::chrono::milliseconds stopWait = StopWait,
                  TAddressFilter allowedClients = {}, TLogLine writeLog = {},
                  std::chrono::milliseconds peerLineInterval = PeerLineInterval);
  // Waits, without limit, for every handler still running.
  ~TRequestService();

  // Appends the start line, then activates the listener; throws std::runtime_error when the
  // port cannot be bound (the start line is already in the memo).
  void StartService();
  // Deactivates the port (closes every connection, waits up to the stop wait for the network's
  // handlers still running), then appends the stop line; throws std::runtime_error "Terminate
  // Thread Timeout", without the stop line, when handlers remain after the wait.
  void StopService();

  // The bound port while listening (the given port, or the one picked for port 0).
  uint16_t Port() const;

  // One connection's work once the port has framed its request, on a handler thread. A
  // request that looks like HTTP (a web page posting to this port) is not handled: the
  // connection closes without a reply and the log gets one line (limited as above).
  void TCPServerExecute(TConnection& connection, std::string_view request);

 private:
  bool Admit(uint32_t address);
  void LogLimited(TLogLineLimit& limit, const std::string& line);

  const uint16_t portNo_;
  const std::string startLine_;
  const std::chrono::milliseconds stopWait_;
  THandlerFactory newHandler_;
  TInfoLine appendInfoLine_;
  const TAddressFilter allowedClients_;
  TLogLine writeLog_;
  TLogLineLimit refusedClientLines_;
  TLogLineLimit httpRequestLines_;
  TTcpPort port_;
};
