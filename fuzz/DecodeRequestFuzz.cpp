// Decoding of request bytes: a byte-by-byte decoder of UTF-8 forms, empty text for anything
// ill-formed.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "ScratchFile.h"
#include "platform/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t split = input.ConsumeIntegral<uint16_t>();
  const std::string bytes = input.ConsumeRemainingBytesAsString();

  const std::u16string text = DecodeRequest(bytes);
  // Every form takes at least as many bytes as it gives UTF-16 units.
  FUZZ_CHECK(text.size() <= bytes.size());
  // Only an empty request decodes to empty text when it is well formed: every byte gives something.
  if (!bytes.empty() && !text.empty()) {
    // Bytes below 0x80 stand for themselves and are never part of a longer form.
    std::size_t asciiBytes = 0, asciiUnits = 0;
    for (const char byte : bytes) asciiBytes += static_cast<unsigned char>(byte) < 0x80;
    for (const char16_t unit : text) asciiUnits += unit < 0x80;
    FUZZ_CHECK(asciiUnits >= asciiBytes);
  }

  // Well-formed UTF-8, four-byte forms included, decodes as any UTF-8 decoder would decode it:
  // when the strict decoder's result encodes back to the very bytes, they were well formed.
  const std::u16string strict = Utf8ToUtf16(bytes);
  if (Utf16ToUtf8(strict) == bytes) FUZZ_CHECK(text == strict);

  // A byte-by-byte decoder: two well-formed parts decode to the two texts joined.
  const std::string_view all(bytes);
  const std::string_view head = all.substr(0, split % (bytes.size() + 1));
  const std::string_view tail = all.substr(head.size());
  const std::u16string headText = DecodeRequest(head);
  const std::u16string tailText = DecodeRequest(tail);
  if (!head.empty() && !tail.empty() && !headText.empty() && !tailText.empty())
    FUZZ_CHECK(text == headText + tailText);
  return 0;
}
