#pragma once
// The one operation of every request handler, and the framing of every reply (its XML: ReplyXmlUnit).
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Connection.h"

class TMessageHandler {
 public:
  virtual ~TMessageHandler() = default;
  // request: the decoded request text.
  virtual void Handle(TConnection& connection, const std::u16string& request) = 0;
};

// Sends replyText (ANSI code page) as UTF-8 followed by one 0x00; a failed write is ignored.
void SendReply(TConnection& connection, std::string_view replyText) noexcept;

// What a handler throws when it cannot read its request (not XML, a missing child, a date it
// cannot convert): the request gets no reply, as any failed one, and the request service logs
// the reason in one line.
class EUnreadableRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs read, one part of reading a request; any failure in it becomes EUnreadableRequest with
// the part's name (for instance "child 6, the check-in date") before the reason.
template <class TRead>
auto ReadRequestPart(std::string_view part, TRead read) {
  try {
    return read();
  } catch (const std::exception& error) {
    throw EUnreadableRequest(std::string(part) + ": " + error.what());
  }
}

// The one log line for a request its handler could not read. requestBytes: the request as it
// came, before decoding; bytes that are not UTF-8 reach the handler as empty text, and are the
// reason named instead of the empty text's.
std::string UnreadRequestLine(std::string_view requestBytes, const EUnreadableRequest& error);
