#include "service/MessageHandlerUnit.h"

#include <exception>

#include "platform/CodePage.h"

void AppendReplyElement(std::string& reply, std::string_view name, std::string_view value) {
  reply.append("<").append(name).append(">");
  for (const char c : value) {
    switch (c) {
      case '&':
        reply.append("&amp;");
        break;
      case '<':
        reply.append("&lt;");
        break;
      case '>':
        reply.append("&gt;");
        break;
      default:
        reply.push_back(c);
    }
  }
  reply.append("</").append(name).append(">");
}

void SendReply(TConnection& connection, std::string_view replyText) noexcept {
  try {
    std::string bytes = Utf16ToUtf8(AnsiToUtf16(replyText));
    bytes.push_back('\0');
    connection.Write(bytes);
  } catch (const std::exception&) {
    // The peer may already have gone; the handler goes on and the connection is closed.
  }
}
