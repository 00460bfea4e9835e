#include "service/RequestServiceUnit.h"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/CodePage.h"
#include "service/ZeroTerminatedFrame.h"

namespace {

const std::string& StopLine() {
  static const std::string line = Utf8ToAnsi(u8"接口监听服务器已经停止。");
  return line;
}

}  // namespace

std::optional<std::string> ReadRequest(TConnection& connection, std::size_t maxLength) {
  TZeroTerminatedFrame frame(maxLength);
  std::array<char, 4096> buffer;
  while (frame.State() == TFrameState::NeedMore) {
    const std::size_t received = connection.ReadSome(buffer.data(), buffer.size());
    if (received == 0) return std::nullopt;
    frame.Feed(std::string_view(buffer.data(), received));
  }
  if (frame.State() == TFrameState::Refused) return std::nullopt;
  return frame.Request();
}

TRequestService::TRequestService(uint16_t port, std::string startLine, THandlerFactory newHandler,
                                 TInfoLine appendInfoLine, std::chrono::milliseconds stopWait,
                                 TAddressFilter allowedClients, TLogLine writeLog)
    : portNo_(port),
      startLine_(std::move(startLine)),
      stopWait_(stopWait),
      newHandler_(std::move(newHandler)),
      appendInfoLine_(std::move(appendInfoLine)),
      allowedClients_(std::move(allowedClients)),
      writeLog_(std::move(writeLog)),
      port_([this](TConnection& connection) { TCPServerExecute(connection); },
            [this](uint32_t address) { return Admit(address); }, writeLog_) {}

bool TRequestService::Admit(uint32_t address) const {
  if (allowedClients_.Allows(address)) return true;
  static const std::string refused = Utf8ToAnsi(u8"拒绝连接: ");
  if (writeLog_) writeLog_(refused + TAddressFilter::AddressText(address));
  return false;
}

TRequestService::~TRequestService() {
  // Close every connection, then wait however long their handlers take: the objects they use
  // (log, device) are destroyed only after this service.
  port_.Stop(std::chrono::milliseconds(0));
  port_.JoinAll();
}

void TRequestService::StartService() {
  if (appendInfoLine_) appendInfoLine_(startLine_);
  port_.Start(portNo_);
}

void TRequestService::StopService() {
  if (!port_.Stop(stopWait_)) throw std::runtime_error("Terminate Thread Timeout");
  if (appendInfoLine_) appendInfoLine_(StopLine());
}

uint16_t TRequestService::Port() const { return port_.Active() ? port_.Port() : portNo_; }

void TRequestService::TCPServerExecute(TConnection& connection) {
  // Any failure ends this connection quietly on the wire: no reply; the port closes the
  // connection afterwards. A request its handler could not read leaves one log line of why.
  std::optional<std::string> request;
  try {
    const std::unique_ptr<TMessageHandler> handler = newHandler_ ? newHandler_() : nullptr;
    if (!handler) return;
    request = ReadRequest(connection);
    if (!request) return;
    handler->Handle(connection, DecodeRequest(*request));
  } catch (const EUnreadableRequest& error) {
    try {
      if (writeLog_) writeLog_(UnreadRequestLine(*request, error));
    } catch (...) {
      // The log could not take the line; the connection still ends as it would.
    }
  } catch (...) {
  }
}
