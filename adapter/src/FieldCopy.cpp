#include "FieldCopy.h"

#include <algorithm>
#include <cstring>

#include "Vexlo.h"
#include "common/Gb18030Bytes.h"

namespace {

// How many bytes of text a field of width bytes keeps.
size_t KeptLength(std::string_view text, size_t width) {
  const size_t limit = width - 1;
  if (text.size() <= limit) return text.size();
  // Walk whole characters from the start: a byte in the lead range may also be a trail byte.
  size_t kept = 0;
  while (kept < limit) {
    const size_t characterLength = Gb18030CharacterLength(text.substr(kept));
    if (kept + characterLength > limit) break;
    kept += characterLength;
  }
  return kept;
}

}  // namespace

std::string_view ResultText(const uint8_t* block, int32_t offset, size_t width) {
  const auto text = reinterpret_cast<const char*>(block + offset);
  const size_t available = static_cast<size_t>(VEXLO_RESULT_SIZE - offset);
  return std::string_view(text, strnlen(text, std::min(width, available)));
}

void CopyField(char* field, size_t width, std::string_view text) {
  const size_t kept = KeptLength(text, width);
  if (kept > 0) std::memcpy(field, text.data(), kept);
  field[kept] = '\0';
}
