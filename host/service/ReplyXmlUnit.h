#pragma once
// The XML of every handler's reply: a root element holding elements whose values are escaped,
// and the head that the door lock and member replies share. No declaration, no white space.
#include <string>
#include <string_view>

class TReplyXml {
 public:
  // Starts "<root>".
  explicit TReplyXml(std::string_view root);

  // Appends <name>value</name>, with "&", "<" and ">" of the value written as "&amp;", "&lt;"
  // and "&gt;", so that no value read from a card or echoed from a request can open or close an
  // element of the reply. A value without them is copied as it stands. (No byte of a multi-byte
  // character in the code page is one of the three.)
  TReplyXml& Element(std::string_view name, std::string_view value);
  // Appends markup already built, such as another TReplyXml's text.
  TReplyXml& Markup(std::string_view xml);

  // The text so far with "</root>" after it.
  std::string Text() const;

 private:
  std::string root_;
  std::string text_;
};

// The result codes of the door lock and member replies.
inline constexpr std::string_view SucceededCode = "200";
inline constexpr std::string_view FailedCode = "500";

// "<DoorResponse>" with RequestID, ResultCode, ResultMessage and CardNo, in that order: the
// start of the door lock and of the member reply.
TReplyXml DoorResponseXml(std::string_view requestId, std::string_view resultCode, std::string_view resultMessage,
                          std::string_view cardNo);
