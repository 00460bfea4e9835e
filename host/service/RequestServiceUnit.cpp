#include "service/RequestServiceUnit.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/CodePage.h"

namespace {

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

bool IsFourByteLead(unsigned char byte) { return byte >= 0xF0 && byte <= 0xF7; }

const std::string& StartLine(int runMode) {
  static const std::string doorlock = Utf8ToAnsi(u8"门锁接口监听服务器已经启动...");
  static const std::string police = Utf8ToAnsi(u8"公安接口监听服务器已经启动...");
  static const std::string member = Utf8ToAnsi(u8"会员卡接口监听服务器已经启动...");
  static const std::string none;
  switch (runMode) {
    case 1: return doorlock;
    case 2: return police;
    case 3: return member;
    default: return none;
  }
}

const std::string& StopLine() {
  static const std::string line = Utf8ToAnsi(u8"接口监听服务器已经停止。");
  return line;
}

}  // namespace

std::u16string DecodeRequest(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(lead);
      ++i;
      continue;
    }
    // Lead bytes 0xF0..0xF7 start four-byte forms; every other lead of 0x80 or above has
    // three bytes when its bit 0x20 is set, two otherwise.
    const std::size_t length = IsFourByteLead(lead) ? 4 : (lead & 0x20) ? 3 : 2;
    if (bytes.size() - i < length) return {};
    char32_t code = length == 4 ? (lead & 0x07) : length == 3 ? (lead & 0x0F) : (lead & 0x1F);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if (!IsContinuation(next)) return {};
      code = (code << 6) | (next & 0x3F);
    }
    if (code > 0x10FFFF) return {};  // no character has such a code
    if (code >= 0x10000) {
      code -= 0x10000;
      text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return text;
}

TRequestService::TRequestService(int runMode, uint16_t port, THandlerFactory newHandler,
                                 TInfoLine appendInfoLine)
    : runMode_(runMode),
      port_(port),
      newHandler_(std::move(newHandler)),
      appendInfoLine_(std::move(appendInfoLine)),
      listener_([this](TConnection& connection) { TCPServerExecute(connection); }) {}

TRequestService::~TRequestService() {
  // Close every connection, then wait however long their threads take: the objects they use
  // (log, device) are destroyed only after this service.
  try {
    listener_.Stop(std::chrono::milliseconds(0));
  } catch (const std::exception&) {
    // Nothing more to close; the wait below still holds.
  }
  listener_.JoinAll();
}

void TRequestService::StartService() {
  const std::string& line = StartLine(runMode_);
  if (!line.empty() && appendInfoLine_) appendInfoLine_(line);
  listener_.Start(port_);
}

void TRequestService::StopService() {
  const bool allEnded = listener_.Stop(std::chrono::milliseconds(5000), std::chrono::milliseconds(250));
  if (appendInfoLine_) appendInfoLine_(StopLine());
  if (!allEnded) throw std::runtime_error("Terminate Thread Timeout");
}

uint16_t TRequestService::Port() const { return listener_.Active() ? listener_.Port() : port_; }

void TRequestService::TCPServerExecute(TConnection& connection) {
  // Any failure ends this connection quietly: no reply, no line of the service's own; the
  // listener closes the connection afterwards.
  try {
    const std::unique_ptr<TMessageHandler> handler = newHandler_ ? newHandler_() : nullptr;
    if (!handler) return;
    const std::optional<std::string> request = connection.ReadUntilZero(MaxRequestLength);
    if (!request) return;
    handler->Handle(connection, DecodeRequest(*request));
  } catch (...) {
  }
}
