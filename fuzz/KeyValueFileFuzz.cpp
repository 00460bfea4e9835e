// The key-value files of the virtual reader and the virtual devices: whatever a file holds, the
// reader gives pairs that stand on one line each, and the pairs written out again read back the
// same.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ScratchFile.h"
#include "common/KeyValueFile.h"

namespace {

bool HasOuterBlank(std::string_view text) {
  return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
}

std::optional<TKeyValues> TryRead(const TScratchFile& file) {
  try {
    return ReadKeyValueFile(file.Path());
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TScratchFile scratch;
  scratch.Write(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::optional<TKeyValues> pairs = TryRead(scratch);
  if (!pairs) return 0;

  // With a byte order mark and CR LF line ends, which the reader takes off once each.
  std::string text = "\xEF\xBB\xBF";
  for (const auto& [key, value] : *pairs) {
    FUZZ_CHECK(!key.empty());
    FUZZ_CHECK(key.find_first_of("=\n") == std::string::npos);
    FUZZ_CHECK(key.front() != '#');
    FUZZ_CHECK(value.find('\n') == std::string::npos);
    FUZZ_CHECK(!HasOuterBlank(key) && !HasOuterBlank(value));
    text += key + "=" + value + "\r\n";
  }
  scratch.Write(text);
  const std::optional<TKeyValues> again = TryRead(scratch);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(*again == *pairs);
  return 0;
}
