// The XML reader of door lock and member requests. Any input either parses or throws EXmlError;
// a parsed element answers for each of its child nodes and for no other. Texts written with
// their special bytes escaped read back exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "ScratchFile.h"
#include "platform/XmlReader.h"

namespace {

// Escapes every byte that markup or the reader would take as more than a byte of text.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else if (c == '\'') out += "&apos;";
    else if (byte < 0x20) out += "&#" + std::to_string(byte) + ";";
    else out += c;
  }
  return out;
}

void CheckParsed(const TXmlElement& root, std::string_view attributeName) {
  const std::size_t count = root.ChildCount();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = root.ChildText(i);
    const std::string raw = root.ChildRawText(i);
    // Resolving never makes a text longer, and a text without references is taken as written.
    FUZZ_CHECK(text.size() <= raw.size());
    if (raw.find('&') == std::string::npos) FUZZ_CHECK(text == raw);
  }
  bool refused = false;
  try {
    root.ChildText(count);
  } catch (const EXmlError&) {
    refused = true;
  }
  FUZZ_CHECK(refused);
  // Attribute and text are read for the sanitizers' sake: their values have no rule to check here.
  root.Attribute(attributeName);
  root.Text();
}

void CheckRoundTrip(FuzzedDataProvider& input) {
  std::string attribute = input.ConsumeRandomLengthString(64);
  std::string text = input.ConsumeRandomLengthString(64);
  std::string child = input.ConsumeRandomLengthString(64);
  // XML has no character 0: a document that refers to it is refused, so no text holds one.
  for (std::string* value : {&attribute, &text, &child}) std::erase(*value, '\0');
  const std::string document = "<Request Name=\"" + Escape(attribute) + "\">" + Escape(text) + "<Item>" +
                               Escape(child) + "</Item><!--" + "note" + "--></Request>";
  const TXmlDocument parsed(document);
  const TXmlElement& root = parsed.Root();
  FUZZ_CHECK(root.Attribute("NAME") == attribute);
  FUZZ_CHECK(root.Text() == text);
  FUZZ_CHECK(root.ChildCount() == 2);
  FUZZ_CHECK(root.ChildText(0) == child);
  FUZZ_CHECK(root.ChildText(1) == "note");
  FUZZ_CHECK(ResolveXmlEntities(Escape(text)) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    CheckRoundTrip(input);
    return 0;
  }
  const std::string attributeName = input.ConsumeRandomLengthString(8);
  const std::string document = input.ConsumeRemainingBytesAsString();
  try {
    const TXmlDocument parsed(document);
    CheckParsed(parsed.Root(), attributeName);
  } catch (const EXmlError&) {
  }
  return 0;
}
