#include "platform/XmlReader.h"

// The XML parser that comes with Boost's property tree: header-only, so both the Linux and the
// Windows build compile it from the same Boost headers.
#include <boost/property_tree/detail/rapidxml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/AsciiCase.h"

namespace rapidxml = boost::property_tree::detail::rapidxml;

struct TXmlTree {
  rapidxml::xml_document<char> Document;
};

namespace {

using TNode = rapidxml::xml_node<char>;

// The node a TXmlElement holds.
const TNode& NodeOf(const void* node) { return *static_cast<const TNode*>(node); }

// Every text is kept as written, in place in the parsed text: entities unresolved (we resolve
// them by our own rule), line ends and blanks untouched. Comments, CDATA sections and processing
// instructions become nodes, and document type declarations too, so that one inside an element
// is found; a close tag must name the element it closes.
constexpr int ParseOptions = rapidxml::parse_non_destructive | rapidxml::parse_comment_nodes |
                             rapidxml::parse_pi_nodes | rapidxml::parse_doctype_node |
                             rapidxml::parse_validate_closing_tags;

constexpr unsigned LargestByteReference = 254;

// U+FEFF, the byte order mark, in GB18030 (a UTF-8 request converted to the code page keeps its
// mark in this form).
constexpr std::string_view Gb18030ByteOrderMark = "\x84\x31\x95\x33";

bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

std::string_view NameOf(const TNode& node) { return {node.name(), node.name_size()}; }
std::string_view ValueOf(const TNode& node) { return {node.value(), node.value_size()}; }

bool IsCharacterData(const TNode* node) { return node != nullptr && node->type() == rapidxml::node_data; }

// Character data made of blanks alone is no node; the parser makes none for white space but
// keeps control characters.
bool IsChildNode(const TNode& node) {
  switch (node.type()) {
    case rapidxml::node_element:
    case rapidxml::node_comment:
    case rapidxml::node_cdata:
    case rapidxml::node_pi:
      return true;
    case rapidxml::node_data:
      return !IsBlank(ValueOf(node));
    default:
      return false;
  }
}

// The child nodes of element in order; leading character data is the element's text instead.
std::vector<const TNode*> ChildNodes(const TNode& element) {
  std::vector<const TNode*> nodes;
  const TNode* node = element.first_node();
  if (IsCharacterData(node)) node = node->next_sibling();
  for (; node != nullptr; node = node->next_sibling())
    if (IsChildNode(*node)) nodes.push_back(node);
  return nodes;
}

// The element's own text as written: everything between the end of its start tag and the next
// markup. The parser makes no node of it when it is all white space, so it is read from the text.
std::string_view RawElementText(const TNode& element) {
  const char* at = element.name() + element.name_size();
  char quote = 0;
  for (; *at != '\0' && (quote != 0 || *at != '>'); ++at) {
    if (quote != 0) {
      if (*at == quote) quote = 0;
    } else if (*at == '"' || *at == '\'') {
      quote = *at;
    }
  }
  if (*at != '>' || at[-1] == '/') return {};  // an empty-element tag
  const char* start = at + 1;
  return {start, static_cast<std::size_t>(std::strchr(start, '<') - start)};
}

const TNode& ChildAt(const TNode& element, std::size_t position) {
  const std::vector<const TNode*> nodes = ChildNodes(element);
  if (position >= nodes.size())
    throw EXmlError("The element has no child node at position " + std::to_string(position));
  return *nodes[position];
}

std::string_view RawNodeText(const TNode& node) {
  return node.type() == rapidxml::node_element ? RawElementText(node) : ValueOf(node);
}

// CDATA sections, comments and processing instructions hold no references.
bool HoldsReferences(const TNode& node) {
  return node.type() == rapidxml::node_element || node.type() == rapidxml::node_data;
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

// Skips to just past the first terminator at or after from; npos when there is none.
std::size_t PastNext(std::string_view text, std::size_t from, std::string_view terminator) {
  const std::size_t at = text.find(terminator, from);
  return at == std::string_view::npos ? at : at + terminator.size();
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips a document type declaration as the parser does: to the first '>' outside brackets.
std::size_t PastDocumentType(std::string_view text, std::size_t from) {
  int brackets = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    if (text[at] == '[')
      ++brackets;
    else if (text[at] == ']' && brackets > 0)
      --brackets;
    else if (text[at] == '>' && brackets == 0)
      return at + 1;
  }
  return std::string_view::npos;
}

// The deepest nesting of elements in text, counted from its tags the way the parser reads them:
// comments, CDATA sections, processing instructions, declarations and quoted attribute values
// are passed over. It may count more than the parser would find in malformed text, never less.
std::size_t NestingDepth(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  std::size_t at = text.find('<');
  while (at != std::string_view::npos) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      at = PastNext(text, at + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = PastNext(text, at + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      at = PastNext(text, at + 2, "?>");
    } else if (rest.starts_with("<!DOCTYPE") && rest.size() > 9 && IsWhiteSpace(rest[9])) {
      at = PastDocumentType(text, at + 9);
    } else if (rest.starts_with("<!")) {
      at = PastNext(text, at + 2, ">");  // any other declaration ends at its first '>'
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      at += 2;
    } else {
      deepest = std::max(deepest, ++depth);
      char quote = 0;
      for (++at; at < text.size() && (quote != 0 || text[at] != '>'); ++at) {
        if (quote != 0) {
          if (text[at] == quote) quote = 0;
        } else if (text[at] == '"' || text[at] == '\'') {
          quote = text[at];
        }
      }
      if (at < text.size() && text[at - 1] == '/') --depth;
    }
    if (at != std::string_view::npos) at = text.find('<', at);
  }
  return deepest;
}

// The parser takes any run of bytes up to a blank or markup as a name; XML names start with a
// letter, "_", ":" or a byte of a multi-byte character and go on with those, digits, "-" and ".".
bool IsXmlName(std::string_view name) {
  const auto startsName = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
  };
  const auto continuesName = [&](unsigned char c) {
    return startsName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  return !name.empty() && startsName(name[0]) &&
         std::all_of(name.begin() + 1, name.end(), [&](char c) { return continuesName(c); });
}

// Checks what the parser lets pass: names that are no XML names, and references that cannot be
// resolved, in every text of the tree that holds references, read or not. A walk without
// recursion: the parser's own depth is bounded before it runs, this walk's is not bounded at all.
void CheckTree(const TNode& document) {
  const auto checkReferences = [](std::string_view text) {
    if (text.find('&') != std::string_view::npos) ResolveXmlEntities(text);
  };
  const TNode* node = document.first_node();
  while (node != nullptr) {
    if (node->type() == rapidxml::node_element) {
      if (!IsXmlName(NameOf(*node))) throw EXmlError("Not an element name: " + std::string(NameOf(*node)));
      for (const auto* attribute = node->first_attribute(); attribute != nullptr;
           attribute = attribute->next_attribute()) {
        const std::string_view name(attribute->name(), attribute->name_size());
        if (!IsXmlName(name)) throw EXmlError("Not an attribute name: " + std::string(name));
        checkReferences({attribute->value(), attribute->value_size()});
      }
    }
    if (node->type() == rapidxml::node_doctype && node->parent() != &document)
      throw EXmlError("A document type declaration inside an element");
    if (IsCharacterData(node)) checkReferences(ValueOf(*node));
    if (node->first_node() != nullptr) {
      node = node->first_node();
      continue;
    }
    while (node != &document && node->next_sibling() == nullptr) node = node->parent();
    node = node == &document ? nullptr : node->next_sibling();
  }
}

// Parses text (zero-terminated, kept alive by the caller) into tree and returns its first element.
const TNode* ParseRoot(rapidxml::xml_document<char>& tree, std::string& text) {
  if (NestingDepth(text) > MaxXmlDepth)
    throw EXmlError("XML elements nested deeper than " + std::to_string(MaxXmlDepth));
  try {
    // The parser passes over UTF-8's byte order mark itself; GB18030's is passed over here, the
    // text kept whole so that offsets stay those of the text as given.
    const std::size_t start = text.starts_with(Gb18030ByteOrderMark) ? Gb18030ByteOrderMark.size() : 0;
    tree.parse<ParseOptions>(text.data() + start);
  } catch (const rapidxml::parse_error& error) {
    const std::ptrdiff_t offset = static_cast<const char*>(error.where<char>()) - text.data();
    throw EXmlError("XML parse error at offset " + std::to_string(offset) + ": " + error.what());
  }
  CheckTree(tree);
  const TNode* root = tree.first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  if (root == nullptr) throw EXmlError("The XML text holds no element");
  return root;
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
  for (const auto* attribute = NodeOf(node_).first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
    if (SameIgnoringAsciiCase({attribute->name(), attribute->name_size()}, name))
      return ResolveXmlEntities({attribute->value(), attribute->value_size()});
  return {};
}

std::string TXmlElement::Text() const { return ResolveXmlEntities(RawElementText(NodeOf(node_))); }

std::size_t TXmlElement::ChildCount() const { return ChildNodes(NodeOf(node_)).size(); }

std::string TXmlElement::ChildText(std::size_t position) const {
  const TNode& child = ChildAt(NodeOf(node_), position);
  const std::string_view raw = RawNodeText(child);
  return HoldsReferences(child) ? ResolveXmlEntities(raw) : std::string(raw);
}

std::string TXmlElement::ChildRawText(std::size_t position) const {
  return std::string(RawNodeText(ChildAt(NodeOf(node_), position)));
}

std::optional<std::size_t> TXmlElement::ChildRawTextOffset(std::size_t position) const {
  // Every text stays where it stands in the parsed text, so its place there is its offset.
  const std::string_view raw = RawNodeText(ChildAt(NodeOf(node_), position));
  if (raw.empty()) return std::nullopt;
  return static_cast<std::size_t>(raw.data() - text_);
}

TXmlDocument::TXmlDocument(std::string_view ansiText)
    : text_(ansiText),
      tree_(std::make_unique<TXmlTree>()),
      root_(ParseRoot(tree_->Document, text_), text_.data()) {}

TXmlDocument::~TXmlDocument() = default;
