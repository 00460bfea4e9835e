#include "service/RequestServiceUnit.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/CodePage.h"
#include "service/HttpLookalike.h"

namespace {

const std::string& StopLine() {
  static const std::string line = Utf8ToAnsi(u8"接口监听服务器已经停止。");
  return line;
}

}  // namespace

void ExecuteRequest(const THandlerFactory& newHandler, TConnection& connection, std::string_view request,
                    const TWriteLine& writeLog) noexcept {
  try {
    const std::unique_ptr<TMessageHandler> handler = newHandler ? newHandler() : nullptr;
    if (handler) handler->Handle(connection, DecodeRequest(request));
  } catch (const EUnreadableRequest& error) {
    try {
      if (writeLog) writeLog(UnreadRequestLine(request, error));
    } catch (...) {
      // The log could not take the line; the connection still ends as it would.
    }
  } catch (...) {
    // The handler's own lines before the failure stand; the door closes the connection.
  }
}

TRequestService::TRequestService(TNetworkCore& network, uint16_t port, std::string startLine,
                                 THandlerFactory newHandler, TInfoLine appendInfoLine, std::chrono::milliseconds stopWait,
                                 TAddressFilter allowedClients, TLogLine writeLog,
                                 std::chrono::milliseconds peerLineInterval)
    : portNo_(port),
      startLine_(std::move(startLine)),
      stopWait_(stopWait),
      newHandler_(std::move(newHandler)),
      appendInfoLine_(std::move(appendInfoLine)),
      allowedClients_(std::move(allowedClients)),
      writeLog_(std::move(writeLog)),
      refusedClientLines_(peerLineInterval),
      httpRequestLines_(peerLineInterval),
      port_(network, [this](TConnection& connection, std::string_view request) { TCPServerExecute(connection, request); },
            [this](uint32_t address) { return Admit(address); }, writeLog_) {}

bool TRequestService::Admit(uint32_t address) {
  if (allowedClients_.Allows(address)) return true;
  static const std::string refused = Utf8ToAnsi(u8"拒绝连接: ");
  LogLimited(refusedClientLines_, refused + TAddressFilter::AddressText(address));
  return false;
}

void TRequestService::LogLimited(TLogLineLimit& limit, const std::string& line) {
  if (!writeLog_) return;
  if (const auto written = limit.Admit(line)) writeLog_(*written);
}

TRequestService::~TRequestService() {
  // Close every connection, then wait however long their handlers take: the objects they use
  // (log, device) are destroyed only after this service.
  port_.Stop(std::chrono::milliseconds(0));
  port_.JoinAll();
}

void TRequestService::StartService() {
  // Written before the port starts, so the line appears even when Start then throws.
  if (appendInfoLine_) appendInfoLine_(startLine_);
  port_.Start(portNo_);
}

void TRequestService::StopService() {
  // On a timeout this throws and the stop line is not written.
  if (!port_.Stop(stopWait_)) throw std::runtime_error("Terminate Thread Timeout");
  if (appendInfoLine_) appendInfoLine_(StopLine());
}

uint16_t TRequestService::Port() const { return port_.Active() ? port_.Port() : portNo_; }

void TRequestService::TCPServerExecute(TConnection& connection, std::string_view request) {
  if (LooksLikeHttpRequest(request)) {
    static const std::string refused = Utf8ToAnsi(u8"拒绝HTTP请求: 网页不能使用TCP端口，请用网页接口");
    try {
      LogLimited(httpRequestLines_, refused);
    } catch (...) {
      // The log could not take the line; the connection still ends unanswered.
    }
    return;
  }
  ExecuteRequest(newHandler_, connection, request, writeLog_);
}
