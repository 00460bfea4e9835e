#include "service/MessageHandlerUnit.h"

#include <exception>

#include "platform/CodePage.h"

void SendReply(TConnection& connection, std::string_view replyText) noexcept {
  try {
    std::string bytes = Utf16ToUtf8(AnsiToUtf16(replyText));
    bytes.push_back('\0');
    connection.Write(bytes);
  } catch (const std::exception&) {
    // The peer may already have gone; the handler goes on and the connection is closed.
  }
}

std::string UnreadRequestLine(std::string_view requestBytes, const EUnreadableRequest& error) {
  const bool utf8 = requestBytes.empty() || !DecodeRequest(requestBytes).empty();
  return std::string("The request could not be read and gets no reply: ") +
         (utf8 ? error.what() : "its bytes are not UTF-8");
}
