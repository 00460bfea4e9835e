#pragma once
// The request service of the run mode, as the main window starts and stops it: the TCP service
// on the mode's port with the clients that AllowedClients admits, and beside it, when the mode's
// web port is set, the web door on loopback with the origins WebOrigins lists, both on one
// network (one thread for their sockets, one set of handler threads, one stop). Each door starts
// on its own: one that cannot start leaves the other serving. Failures to start are also written
// to standard error and the log, naming the program and the port, so that they can be seen with
// nobody at the screen; once a door listens, one line on standard error says where.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/HostContextUnit.h"
#include "forms/MainFormServiceUnit.h"
#include "platform/AddressFilter.h"
#include "service/NetworkCore.h"
#include "service/RequestServiceUnit.h"
#include "web/WebDoorUnit.h"

class THostService final : public TMainFormService {
 public:
  // programName: names the program in the lines on standard error and in the log. stopWait:
  // how long StopService waits for both doors' connections. webLimits: the web door's.
  THostService(THostContext& context, std::string programName, std::chrono::milliseconds stopWait = StopWait,
               TWebLimits webLimits = {});
  // Waits, without limit, for every connection still being served: they use the log and the
  // device, which go only after this object.
  ~THostService() override;

  THostService(const THostService&) = delete;
  THostService& operator=(const THostService&) = delete;

  void StartService(TInfoLine appendInfoLine) override;
  void StopService() override;
  // The listening port (the one the system picked for port 0), the configured one when it could
  // not listen, 0 when there is no service (a port number out of range).
  uint16_t Port() const;
  // The web door's port while it listens; 0 without one.
  uint16_t WebPort() const;

 private:
  // Each adds its failure's text to failures; the TCP service says whether it listens.
  bool StartTcp(TInfoLine appendInfoLine, TAddressFilter allowedClients, std::vector<std::string>& failures);
  void StartWeb(std::vector<std::string>& failures);
  void Report(const std::string& failure) const;
  // A settings error as the one who mends Option.ini needs it: the file and its section first.
  std::string InSettings(const std::string& error) const;

  THostContext& context_;
  const std::string programName_;
  const std::chrono::milliseconds stopWait_;
  const TWebLimits webLimits_;
  // Before the doors, which use it until they go.
  TNetworkCore network_;
  std::unique_ptr<TRequestService> tcp_;
  std::unique_ptr<TWebDoor> web_;
};
