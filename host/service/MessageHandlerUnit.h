#pragma once
// The one operation of every request handler, and the framing of every reply (its XML: ReplyXmlUnit).
#include <string>
#include <string_view>

#include "service/Connection.h"

class TMessageHandler {
 public:
  virtual ~TMessageHandler() = default;
  // request: the decoded request text.
  virtual void Handle(TConnection& connection, const std::u16string& request) = 0;
};

// Sends replyText (ANSI code page) as UTF-8 on the connection, whose door ends it with its
// frame (on the TCP port one 0x00); a reply that cannot go out is ignored.
void SendReply(TConnection& connection, std::string_view replyText) noexcept;
