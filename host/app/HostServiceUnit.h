#pragma once
// The request service of the run mode, as the main window starts and stops it: the TCP service
// on the mode's port with the clients that AllowedClients admits. Failures to start are also
// written to standard error and the log, naming the program and the port, so that they can be
// seen with nobody at the screen; once the service listens, one line on standard error says so.
#include <chrono>
#include <memory>
#include <string>

#include "app/HostContextUnit.h"
#include "frame/forms/MainFormUnit.h"
#include "service/RequestServiceUnit.h"

class THostService final : public TMainFormService {
 public:
  // programName: names the program in the lines on standard error and in the log. stopWait:
  // how long StopService waits for connections.
  THostService(THostContext& context, std::string programName, std::chrono::milliseconds stopWait = StopWait);
  // Waits, without limit, for every connection still being served: they use the log and the
  // device, which go only after this object.
  ~THostService() override;

  THostService(const THostService&) = delete;
  THostService& operator=(const THostService&) = delete;

  void StartService(TInfoLine appendInfoLine) override;
  void StopService() override;
  uint16_t Port() const override;

 private:
  void Report(const std::string& failure) const;

  THostContext& context_;
  const std::string programName_;
  const std::chrono::milliseconds stopWait_;
  std::unique_ptr<TRequestService> tcp_;
};
