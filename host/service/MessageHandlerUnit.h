#pragma once
// The one operation of every request handler, and the framing of every reply.
#include <string>
#include <string_view>

#include "platform/Connection.h"

class TMessageHandler {
 public:
  virtual ~TMessageHandler() = default;
  // request: the decoded request text.
  virtual void Handle(TConnection& connection, const std::u16string& request) = 0;
};

// Appends <name>value</name> to a reply, with "&", "<" and ">" of the value written as "&amp;",
// "&lt;" and "&gt;", so that no value read from a card or echoed from a request can open or close
// an element of the reply. A value without them is copied as it stands. (No byte of a multi-byte
// character in the code page is one of the three.)
void AppendReplyElement(std::string& reply, std::string_view name, std::string_view value);

// Sends replyText (ANSI code page) as UTF-8 followed by one 0x00; a failed write is ignored.
void SendReply(TConnection& connection, std::string_view replyText) noexcept;
