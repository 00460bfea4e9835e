// Reading date-time texts: a text either reads as a valid date and time or is refused with
// EConvertError; what it reads as, written with the host's pattern, reads back the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

#include "ScratchFile.h"
#include "platform/DateTimeUnit.h"

namespace {

const TTextFormats HostFormats{"yyyy-MM-dd", "yyyy-MM-dd", "hh:mm:ss", "hh:mm:ss", '-', ':'};

TTextFormats PickFormats(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return HostFormats;
    case 1:
      return TTextFormats{"yyyy/M/d", "yyyy/M/d", "H:mm", "H:mm:ss", '/', ':'};
    case 2:
      return TTextFormats{"M/d/yyyy", "M/d/yyyy", "h:mm", "h:mm:ss", '/', ':'};
    default:
      return TTextFormats{"dd.MM.yyyy", "dd.MM.yyyy", "hh:mm", "hh:mm:ss", '.', ':'};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const TTextFormats formats = PickFormats(input);
  TDateTimeParts now;
  now.Year = input.ConsumeIntegralInRange(1, 9999);
  const std::string text = input.ConsumeRemainingBytesAsString();

  double value;
  try {
    value = StrToDateTime(text, formats, now);
  } catch (const EConvertError&) {
    return 0;
  }
  FUZZ_CHECK(std::isfinite(value));
  const TDateTimeParts parts = DecodeOleDateTime(value);
  FUZZ_CHECK(parts.Year >= 1 && parts.Year <= 9999);
  const std::string written = FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", parts);
  FUZZ_CHECK(StrToDateTime(written, HostFormats, now) == value);
  return 0;
}
