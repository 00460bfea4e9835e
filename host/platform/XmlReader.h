#pragma once
// A read-only view of a request's XML, as the door lock and member handlers read it: the first
// top-level element, attributes by name without regard to case, and child nodes by position.
//
// Child nodes by position: elements, comments, CDATA sections, processing instructions and runs
// of character data that hold anything but blanks and control characters (bytes 0x20 and
// below) each take one. Character data that comes before every other node is no child: it is
// the element's own text.
//
// Entity references resolved: &amp; &lt; &gt; &apos; &quot; and numeric references (&#ddd; or
// &#xhh;) of 1 to 254, which give that one byte; every other reference stays as written. A
// reference to 0 (a character XML does not allow, and a byte that would end a reply early) makes
// the document one that cannot be read.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The parsed tree, which only XmlReader.cpp knows.
struct TXmlTree;

// The parser descends one level of its own stack per nested element: a document nested deeper
// than this is refused before it is parsed, so that a request cannot exhaust a small stack.
inline constexpr std::size_t MaxXmlDepth = 256;

class EXmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TXmlElement {
 public:
  // The attribute whose name matches without regard to case, entity references resolved;
  // empty when missing.
  std::string Attribute(std::string_view name) const;

  // The element's own text: the character data before its first child node, exactly as
  // written, entity references resolved; empty when a child node comes first.
  std::string Text() const;

  std::size_t ChildCount() const;
  // Text of the child at position, entity references resolved: an element's own text, the
  // character data itself, a CDATA section's or comment's content as written, a processing
  // instruction's content after its target. Throws EXmlError when there is no such child.
  std::string ChildText(std::size_t position) const;
  // The same text exactly as written, entity references unresolved. Throws EXmlError when
  // there is no such child.
  std::string ChildRawText(std::size_t position) const;
  // Where that text as written starts in the parsed text (its byte offset); none when it is
  // empty. Throws EXmlError when there is no such child.
  std::optional<std::size_t> ChildRawTextOffset(std::size_t position) const;

 private:
  friend class TXmlDocument;
  TXmlElement(const void* node, const char* text) : node_(node), text_(text) {}

  const void* node_;  // the parser's node of this element, in the tree
  const char* text_;  // the parsed text, which every name and value of the tree points into
};

class TXmlDocument {
 public:
  // ansiText: GB18030 bytes, parsed as they are (an encoding in an XML declaration is not
  // applied); a byte order mark before the markup (UTF-8's or GB18030's) is passed over. Throws
  // EXmlError on malformed input (text outside every element included), a reference to 0 in any
  // text or attribute, elements nested deeper than MaxXmlDepth, or when there is no element;
  // never a partial document.
  explicit TXmlDocument(std::string_view ansiText);
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  // The first top-level element.
  const TXmlElement& Root() const { return root_; }

 private:
  std::string text_;  // zero-terminated; the tree points into it
  std::unique_ptr<TXmlTree> tree_;
  TXmlElement root_;
};

// Resolves the entity references named above in text written as it stands in a document.
// Throws EXmlError for a reference to 0.
std::string ResolveXmlEntities(std::string_view rawText);
