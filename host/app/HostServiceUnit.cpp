#include "app/HostServiceUnit.h"

#include <iostream>
#include <optional>
#include <stdexcept>

#include "app/RunModeTableUnit.h"
#include "platform/AddressFilter.h"
#include "platform/CodePage.h"

namespace {

// The listening port; a number beyond the port range would otherwise wrap round to some other port.
uint16_t ListeningPort(int32_t port) {
  if (port < 0 || port > 65535) throw std::out_of_range("Port number out of range: " + std::to_string(port));
  return static_cast<uint16_t>(port);
}

}  // namespace

THostService::THostService(THostContext& context, std::string programName, std::chrono::milliseconds stopWait)
    : context_(context), programName_(std::move(programName)), stopWait_(stopWait) {}

THostService::~THostService() = default;

void THostService::StartService(TInfoLine appendInfoLine) {
  const TRunModeEntry& entry = RunModeEntry(context_.RunMode);
  const int32_t portNo = context_.SysOption.*entry.PortNo;
  // A malformed list of allowed clients admits nobody rather than everybody; the error is shown
  // once the service listens, as a port that cannot be bound is.
  TAddressFilter allowedClients = TAddressFilter::Nobody();
  std::optional<EAddressFilterError> filterError;
  try {
    allowedClients = TAddressFilter::Parse(context_.SysOption.AllowedClients);
  } catch (const EAddressFilterError& error) {
    filterError = error;
  }
  try {
    tcp_ = std::make_unique<TRequestService>(
        ListeningPort(portNo), Utf8ToAnsi(entry.StartLine),
        [this, newHandler = entry.NewHandler] { return newHandler(context_); }, std::move(appendInfoLine),
        stopWait_, std::move(allowedClients), [this](const std::string& line) { context_.LogFile.WriteLog(line); });
    tcp_->StartService();
  } catch (const std::exception& error) {
    Report(programName_ + " could not listen on port " + std::to_string(portNo) + ": " + error.what());
    throw;
  }
  // For a person at a terminal: the program is ready.
  std::cerr << programName_ << " listens on port " << tcp_->Port() << std::endl;
  if (filterError) {
    Report(programName_ + " admits no client on port " + std::to_string(tcp_->Port()) + ": " + filterError->what());
    throw *filterError;
  }
}

void THostService::StopService() {
  if (tcp_) tcp_->StopService();
}

uint16_t THostService::Port() const { return tcp_ ? tcp_->Port() : 0; }

void THostService::Report(const std::string& failure) const {
  // The error box waits for someone at the screen; without one (no display, a service manager)
  // standard error and the log are where the failure can be seen.
  std::cerr << failure << std::endl;
  context_.LogFile.WriteLog(failure);
}
