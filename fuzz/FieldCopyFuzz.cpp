// The adapter's copy of engine texts into fixed-width record fields: always terminated inside the
// field, the longest prefix that fits, and never a two- or four-byte GB18030 form cut.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>

#include "FieldCopy.h"
#include "ScratchFile.h"
#include "Vexlo.h"
#include "common/Gb18030Bytes.h"
#include "platform/CodePage.h"

namespace {

constexpr char Untouched = '\x5A';

void CheckCopyField(std::size_t width, std::string_view text) {
  // Exactly the field's bytes on the heap, so that a write past it is caught.
  const auto field = std::make_unique<char[]>(width);
  std::memset(field.get(), Untouched, width);
  CopyField(field.get(), width, text);

  const char* end = static_cast<const char*>(std::memchr(field.get(), '\0', width));
  FUZZ_CHECK(end != nullptr);
  const std::size_t kept = static_cast<std::size_t>(end - field.get());
  FUZZ_CHECK(kept <= width - 1);
  FUZZ_CHECK(std::memcmp(field.get(), text.data(), kept) == 0);
  for (std::size_t i = kept + 1; i < width; ++i) FUZZ_CHECK(field[i] == Untouched);

  if (text.size() <= width - 1) {
    FUZZ_CHECK(kept == text.size());
    return;
  }
  // At most three bytes short of the field, and only by a character that did not fit: the cut
  // falls on a character boundary, walking whole characters from the start.
  FUZZ_CHECK(kept + 3 >= width - 1);
  std::size_t boundary = 0;
  while (boundary < kept) boundary += Gb18030CharacterLength(text.substr(boundary));
  FUZZ_CHECK(boundary == kept);
  if (kept < width - 1) FUZZ_CHECK(kept + Gb18030CharacterLength(text.substr(kept)) > width - 1);

  // Text the code page reads without fault reads, when cut, as a prefix of its characters.
  const std::u16string whole = AnsiToUtf16(text);
  if (text.find('?') == std::string_view::npos && whole.find(u'?') == std::u16string::npos)
    FUZZ_CHECK(whole.starts_with(AnsiToUtf16(text.substr(0, kept))));
}

void CheckResultText(FuzzedDataProvider& input) {
  const auto block = std::make_unique<uint8_t[]>(VEXLO_RESULT_SIZE);
  const std::string bytes = input.ConsumeRandomLengthString(256);
  const auto offset = input.ConsumeIntegralInRange<int32_t>(0, VEXLO_RESULT_SIZE - 1);
  const std::size_t width = input.ConsumeIntegralInRange<std::size_t>(1, 512);
  // The bytes at the end of the block, where a text without its NUL must not be read past.
  std::memset(block.get(), 'A', VEXLO_RESULT_SIZE);
  const std::size_t at = input.ConsumeBool() ? VEXLO_RESULT_SIZE - std::min<std::size_t>(bytes.size(), VEXLO_RESULT_SIZE) : offset;
  std::memcpy(block.get() + at, bytes.data(), std::min<std::size_t>(bytes.size(), VEXLO_RESULT_SIZE - at));
  const std::string_view text = ResultText(block.get(), offset, width);
  FUZZ_CHECK(text.size() <= width);
  FUZZ_CHECK(text.data() == reinterpret_cast<const char*>(block.get() + offset));
  FUZZ_CHECK(static_cast<std::size_t>(offset) + text.size() <= VEXLO_RESULT_SIZE);
  FUZZ_CHECK(text.find('\0') == std::string_view::npos);
  const bool endsEarly = text.size() < width && static_cast<std::size_t>(offset) + text.size() < VEXLO_RESULT_SIZE;
  if (endsEarly) FUZZ_CHECK(block[offset + text.size()] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    CheckResultText(input);
    return 0;
  }
  const std::size_t width = input.ConsumeIntegralInRange<std::size_t>(1, 80);
  // Engine texts end at their NUL, as ResultText gives them.
  const std::string text = input.ConsumeRemainingBytesAsString();
  CheckCopyField(width, std::string_view(text.c_str()));
  return 0;
}
