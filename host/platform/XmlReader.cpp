#include "platform/XmlReader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/AsciiCase.h"

namespace {

// pugixml keeps every text as written: entities unresolved (we resolve them by our own
// rule), line ends and attribute white space untouched, blank character data kept so that an
// element holding only blanks keeps them as its text.
constexpr unsigned ParseOptions =
    pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata;

constexpr unsigned LargestByteReference = 254;

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

bool IsCharacterData(const pugi::xml_node& node) { return node.type() == pugi::node_pcdata; }

bool IsChildNode(const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_element:
    case pugi::node_comment:
    case pugi::node_cdata:
    case pugi::node_pi:
      return true;
    case pugi::node_pcdata:
      return !IsBlank(node.value());
    default:
      return false;
  }
}

// The child nodes of element in order; leading character data is the element's text instead.
std::vector<pugi::xml_node> ChildNodes(const pugi::xml_node& element) {
  std::vector<pugi::xml_node> nodes;
  pugi::xml_node node = element.first_child();
  if (node && IsCharacterData(node)) node = node.next_sibling();
  for (; node; node = node.next_sibling())
    if (IsChildNode(node)) nodes.push_back(node);
  return nodes;
}

// The element's own text as written: its leading character data.
std::string_view RawElementText(const pugi::xml_node& element) {
  const pugi::xml_node first = element.first_child();
  return first && IsCharacterData(first) ? first.value() : "";
}

pugi::xml_node ChildAt(pugi::xml_node_struct* element, std::size_t position) {
  const std::vector<pugi::xml_node> nodes = ChildNodes(pugi::xml_node(element));
  if (position >= nodes.size())
    throw EXmlError("The element has no child node at position " + std::to_string(position));
  return nodes[position];
}

std::string_view RawNodeText(const pugi::xml_node& node) {
  return node.type() == pugi::node_element ? RawElementText(node) : std::string_view(node.value());
}

// CDATA sections, comments and processing instructions hold no references.
bool HoldsReferences(const pugi::xml_node& node) {
  return node.type() == pugi::node_element || node.type() == pugi::node_pcdata;
}

// The byte a numeric reference's body ("#65", "#x41") stands for, when it is one we resolve.
bool NumericReferenceByte(std::string_view body, char& byte) {
  if (body.size() < 2 || body[0] != '#') return false;
  const bool hex = body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  unsigned value = 0;
  for (char c : digits) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * (hex ? 16 : 10) + digit;
    if (value > LargestByteReference) return false;  // also keeps long digit runs from overflowing
  }
  byte = static_cast<char>(value);
  return true;
}

bool NamedReferenceByte(std::string_view body, char& byte) {
  static constexpr struct {
    std::string_view Name;
    char Byte;
  } named[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& entity : named)
    if (body == entity.Name) {
      byte = entity.Byte;
      return true;
    }
  return false;
}

pugi::xml_node_struct* ParseRoot(pugi::xml_document& document, std::string_view ansiText) {
  // Declared as UTF-8 so that pugixml takes the bytes as they are, with no conversion.
  const pugi::xml_parse_result result =
      document.load_buffer(ansiText.data(), ansiText.size(), ParseOptions, pugi::encoding_utf8);
  if (!result)
    throw EXmlError(std::string("XML parse error at offset ") + std::to_string(result.offset) + ": " +
                    result.description());
  return document.document_element().internal_object();
}

// Resolves every text of the tree that holds references, so that one that cannot be resolved
// refuses the whole document, read or not. A walk without recursion: a request may nest
// elements thousands deep, and connection threads have small stacks.
void CheckReferences(const pugi::xml_document& document) {
  // Most texts hold no reference at all: those need no resolving copy.
  const auto check = [](const char* text) {
    if (std::strchr(text, '&') != nullptr) ResolveXmlEntities(text);
  };
  pugi::xml_node node = document.first_child();
  while (node) {
    for (const pugi::xml_attribute& attribute : node.attributes()) check(attribute.value());
    if (IsCharacterData(node)) check(node.value());
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
}

}  // namespace

std::string ResolveXmlEntities(std::string_view rawText) {
  std::string text;
  text.reserve(rawText.size());
  std::size_t at = 0;
  while (at < rawText.size()) {
    const std::size_t amp = rawText.find('&', at);
    if (amp == std::string_view::npos) break;
    text.append(rawText, at, amp - at);
    const std::size_t semicolon = rawText.find(';', amp + 1);
    char byte;
    if (semicolon != std::string_view::npos) {
      const std::string_view body = rawText.substr(amp + 1, semicolon - amp - 1);
      if (NamedReferenceByte(body, byte) || NumericReferenceByte(body, byte)) {
        // XML has no character 0, and a 0 byte ends a reply at the PMS before its end.
        if (byte == '\0') throw EXmlError("A reference to the character 0: &" + std::string(body) + ";");
        text += byte;
        at = semicolon + 1;
        continue;
      }
    }
    text += '&';
    at = amp + 1;
  }
  text.append(rawText, at);
  return text;
}

std::string TXmlElement::Attribute(std::string_view name) const {
  for (const pugi::xml_attribute& attribute : pugi::xml_node(node_).attributes())
    if (SameIgnoringAsciiCase(attribute.name(), name)) return ResolveXmlEntities(attribute.value());
  return {};
}

std::string TXmlElement::Text() const { return ResolveXmlEntities(RawElementText(pugi::xml_node(node_))); }

std::size_t TXmlElement::ChildCount() const { return ChildNodes(pugi::xml_node(node_)).size(); }

std::string TXmlElement::ChildText(std::size_t position) const {
  const pugi::xml_node child = ChildAt(node_, position);
  const std::string_view raw = RawNodeText(child);
  return HoldsReferences(child) ? ResolveXmlEntities(raw) : std::string(raw);
}

std::string TXmlElement::ChildRawText(std::size_t position) const {
  return std::string(RawNodeText(ChildAt(node_, position)));
}

std::optional<std::size_t> TXmlElement::ChildRawTextOffset(std::size_t position) const {
  const pugi::xml_node child = ChildAt(node_, position);
  const pugi::xml_node text = child.type() == pugi::node_element ? child.first_child() : child;
  if (RawNodeText(child).empty() || !text) return std::nullopt;
  // The parser keeps the text's bytes where they stand (no references resolved, no line ends
  // changed), so the offset in its buffer is the offset in the parsed text.
  const std::ptrdiff_t offset = text.offset_debug();
  if (offset < 0) return std::nullopt;
  return static_cast<std::size_t>(offset);
}

TXmlDocument::TXmlDocument(std::string_view ansiText)
    : document_(std::make_unique<pugi::xml_document>()), root_(ParseRoot(*document_, ansiText)) {
  CheckReferences(*document_);
}

TXmlDocument::~TXmlDocument() = default;
