// The request framing, fed with the stream in random pieces: whatever the split, it must end in
// the state and with the request that the whole stream gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "ScratchFile.h"
#include "service/ZeroTerminatedFrame.h"

namespace {

// What the stream means by the rule: the bytes before its first 0x00, refused past maxLength.
TFrameState ExpectedState(const std::string& stream, std::size_t maxLength, std::string& request) {
  const std::size_t zero = stream.find('\0');
  const std::size_t length = zero == std::string::npos ? stream.size() : zero;
  if (length > maxLength) return TFrameState::Refused;
  if (zero == std::string::npos) return TFrameState::NeedMore;
  request = stream.substr(0, zero);
  return TFrameState::Complete;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Small limits reach the refusal with small inputs; the service's own limit is checked too.
  const std::size_t maxLength = input.ConsumeBool() ? 16384 : input.ConsumeIntegralInRange<std::size_t>(0, 64);
  std::vector<std::string> pieces;
  while (input.remaining_bytes() > 0) {
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 40);
    pieces.push_back(input.ConsumeBytesAsString(length));
  }

  TZeroTerminatedFrame frame(maxLength);
  std::string stream;
  TFrameState previous = TFrameState::NeedMore;
  for (const std::string& piece : pieces) {
    const TFrameState state = frame.Feed(piece);
    FUZZ_CHECK(state == frame.State());
    // Once complete or refused, further bytes change nothing.
    if (previous != TFrameState::NeedMore) FUZZ_CHECK(state == previous);
    previous = state;
    stream += piece;
  }

  std::string expectedRequest;
  const TFrameState expected = ExpectedState(stream, maxLength, expectedRequest);
  FUZZ_CHECK(frame.State() == expected);
  if (expected == TFrameState::Complete) FUZZ_CHECK(frame.Request() == expectedRequest);
  FUZZ_CHECK(frame.Request().size() <= maxLength);
  return 0;
}
