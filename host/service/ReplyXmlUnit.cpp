/*
 * Builds reply XML by appending to one string. The constructor opens the root, Element and Markup
 * add content and return the object for chaining, and Text supplies the closing tag.
 */
#include "service/ReplyXmlUnit.h"

TReplyXml::TReplyXml(std::string_view root) : root_(root) { text_.append("<").append(root).append(">"); }

TReplyXml& TReplyXml::Element(std::string_view name, std::string_view value) {
  text_.append("<").append(name).append(">");
  // Each source character is looked at once, so the ampersand of an entity just written is not
  // escaped again: "A&B" becomes "A&amp;B".
  for (const char c : value) {
    switch (c) {
      case '&':
        text_.append("&amp;");
        break;
      case '<':
        text_.append("&lt;");
        break;
      case '>':
        text_.append("&gt;");
        break;
      default:
        text_.push_back(c);
    }
  }
  text_.append("</").append(name).append(">");
  return *this;
}

TReplyXml& TReplyXml::Markup(std::string_view xml) {
  text_.append(xml);
  return *this;
}

// Closes a copy only; text_ stays open, so elements can still be added afterwards.
std::string TReplyXml::Text() const { return text_ + "</" + root_ + ">"; }

TReplyXml DoorResponseXml(std::string_view requestId, std::string_view resultCode, std::string_view resultMessage,
                          std::string_view cardNo) {
  TReplyXml xml("DoorResponse");
  xml.Element("RequestID", requestId)
      .Element("ResultCode", resultCode)
      .Element("ResultMessage", resultMessage)
      .Element("CardNo", cardNo);
  return xml;
}
