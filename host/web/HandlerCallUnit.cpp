#include "web/HandlerCallUnit.h"

#include "platform/CodePage.h"

namespace {

// A connection that only keeps what the handler writes; the door writes it to its socket.
class TReplyCapture final : public TConnection {
 public:
  explicit TReplyCapture(const TPeerToken& peer) : peer_(peer) {}
  std::size_t ReadSome(char*, std::size_t) override { return 0; }
  void Write(std::string_view bytes) override { Written.append(bytes); }
  void Close() override {}
  bool PeerClosed() override { return peer_.Gone(); }

  std::string Written;

 private:
  const TPeerToken& peer_;
};

}  // namespace

std::optional<std::string> CallHandler(const TRequestService::THandlerFactory& newHandler,
                                       std::string_view requestBytes, const TPeerToken& peer,
                                       const TRequestService::TLogLine& writeLog) {
  if (peer.Gone()) return std::nullopt;
  TReplyCapture capture(peer);
  const std::string_view request = requestBytes.substr(0, requestBytes.find('\0'));
  try {
    const std::unique_ptr<TMessageHandler> handler = newHandler ? newHandler() : nullptr;
    if (!handler) return std::nullopt;
    handler->Handle(capture, DecodeRequest(request));
  } catch (const EUnreadableRequest& error) {
    // As on the TCP port: what was sent before the failure stands; the log says why.
    if (writeLog) writeLog(UnreadRequestLine(request, error));
  } catch (...) {
  }
  if (capture.Written.empty()) return std::nullopt;
  // SendReply ends every reply with one 0x00, which the web door's framing replaces.
  if (capture.Written.back() == '\0') capture.Written.pop_back();
  return capture.Written;
}
