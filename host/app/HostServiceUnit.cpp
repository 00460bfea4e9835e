#include "app/HostServiceUnit.h"

#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "app/RunModeTableUnit.h"
#include "platform/AddressFilter.h"
#include "platform/CodePage.h"
#include "web/WebAccessUnit.h"

namespace {

// The listening port; a number beyond the port range would otherwise wrap round to some other port.
uint16_t ListeningPort(int32_t port) {
  if (port < 0 || port > 65535) throw std::out_of_range("Port number out of range: " + std::to_string(port));
  return static_cast<uint16_t>(port);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

THostService::THostService(THostContext& context, std::string programName, std::chrono::milliseconds stopWait,
                           TWebLimits webLimits)
    : context_(context), programName_(std::move(programName)), stopWait_(stopWait), webLimits_(webLimits) {}

// The web door goes first, then the TCP service; each waits for its own connections.
THostService::~THostService() = default;

void THostService::StartService(TInfoLine appendInfoLine) {
  std::vector<std::string> failures;
  // A malformed list of allowed clients admits nobody rather than everybody; the error is shown
  // once the service listens, as a port that cannot be bound is.
  TAddressFilter allowedClients = TAddressFilter::Nobody();
  std::optional<EAddressFilterError> filterError;
  try {
    allowedClients = TAddressFilter::Parse(context_.SysOption.AllowedClients);
  } catch (const EAddressFilterError& error) {
    filterError = error;
  }
  const std::string whoMayConnect = programName_ + " accepts connections from " + allowedClients.Clients();
  const bool tcpListens = StartTcp(std::move(appendInfoLine), std::move(allowedClients), failures);
  StartWeb(failures);
  // For a person at a terminal: the program is ready.
  const std::string webDoor = web_ ? "http://127.0.0.1:" + std::to_string(web_->Port()) + "/" : "";
  if (tcpListens)
    std::cerr << programName_ << " listens on port " << tcp_->Port() << (web_ ? " and on " + webDoor : "") << std::endl;
  else if (web_)
    std::cerr << programName_ << " listens on " << webDoor << std::endl;
  if (tcpListens && filterError) {
    const std::string why = InSettings(filterError->what());
    Report(programName_ + " admits no client on port " + std::to_string(tcp_->Port()) + ": " + why);
    failures.insert(failures.begin(), why);
  } else if (tcpListens) {
    // Who may reach the TCP port, for whoever reads standard error or the log.
    Report(whoMayConnect);
  }
  if (!failures.empty()) throw std::runtime_error(Joined(failures));
}

bool THostService::StartTcp(TInfoLine appendInfoLine, TAddressFilter allowedClients,
                            std::vector<std::string>& failures) {
  const TRunModeEntry& entry = RunModeEntry(context_.RunMode);
  const int32_t portNo = context_.SysOption.*entry.PortNo;
  try {
    tcp_ = std::make_unique<TRequestService>(
        network_, ListeningPort(portNo), Utf8ToAnsi(entry.StartLine),
        [this, newHandler = entry.NewHandler] { return newHandler(context_); }, std::move(appendInfoLine),
        stopWait_, std::move(allowedClients), [this](const std::string& line) { context_.LogFile.WriteLog(line); });
    tcp_->StartService();
    return true;
  } catch (const std::exception& error) {
    Report(programName_ + " could not listen on port " + std::to_string(portNo) + ": " + error.what());
    failures.push_back(error.what());
    return false;
  }
}

void THostService::StartWeb(std::vector<std::string>& failures) {
  const TRunModeEntry& entry = RunModeEntry(context_.RunMode);
  const int32_t portNo = context_.SysOption.*entry.WebPortNo;
  if (portNo == 0) return;
  std::unique_ptr<TWebDoor> door;
  try {
    // A WebOrigins the door cannot read keeps the door shut: a typo never opens it to every site.
    std::vector<std::string> origins;
    try {
      origins = TWebAccess::ParseOrigins(context_.SysOption.WebOrigins);
    } catch (const EWebOriginsError& error) {
      throw EWebOriginsError(InSettings(error.what()));
    }
    door = std::make_unique<TWebDoor>(network_, TWebDoorSettings{
        .Port = ListeningPort(portNo),
        .Origins = std::move(origins),
        .NewHandler = [this, newHandler = entry.NewHandler] { return newHandler(context_); },
        .Photo = entry.Photo ? std::function<std::optional<std::string>()>(
                                   [this, photo = entry.Photo] { return photo(context_); })
                             : nullptr,
        .Program = programName_,
        .Version = ZRD_BUILD_VERSION,
        .RunMode = static_cast<int>(context_.RunMode),
        .TcpPort = [this] { return Port(); },
        .DeviceSeen = [this, lastSeen = entry.LastSeen] { return lastSeen(context_); },
        .WriteLog = [this](const std::string& line) { context_.LogFile.WriteLog(line); },
        .Limits = webLimits_});
  } catch (const std::exception& error) {
    Report(programName_ + " opens no web door on port " + std::to_string(portNo) + ": " + error.what());
    failures.push_back(error.what());
    return;
  }
  try {
    door->Start();
    web_ = std::move(door);
  } catch (const std::exception& error) {
    Report(programName_ + " could not listen on web port " + std::to_string(portNo) + ": " + error.what());
    failures.push_back(error.what());
  }
}

std::string THostService::InSettings(const std::string& error) const {
  return context_.SysOption.FileName + ", [SysOption]: " + error;
}

void THostService::StopService() {
  // Both doors close at once and share the one stop wait.
  if (!network_.Stop(stopWait_)) throw std::runtime_error("Terminate Thread Timeout");
  // Closed already: the TCP service only adds its stop line.
  if (tcp_) tcp_->StopService();
}

uint16_t THostService::Port() const { return tcp_ ? tcp_->Port() : 0; }

uint16_t THostService::WebPort() const { return web_ ? web_->Port() : 0; }

void THostService::Report(const std::string& failure) const {
  // The error box waits for someone at the screen; without one (no display, a service manager)
  // standard error and the log are where the failure can be seen.
  std::cerr << failure << std::endl;
  context_.LogFile.WriteLog(failure);
}
