#pragma once
// The framing of a request on the wire: every byte before the first 0x00, at most a given
// length. Fed with the bytes as they arrive, it says whether more are needed, the request is
// complete, or it must be refused. Bytes after the 0x00 are never taken.
#include <cstddef>
#include <string>
#include <string_view>

enum class TFrameState { NeedMore, Complete, Refused };

class TZeroTerminatedFrame {
 public:
  explicit TZeroTerminatedFrame(std::size_t maxLength) : maxLength_(maxLength) {}

  // Takes the next bytes that arrived and returns the state after them. Once the request is
  // complete or refused, further bytes change nothing.
  TFrameState Feed(std::string_view bytes);

  TFrameState State() const { return state_; }
  // The bytes before the 0x00, once complete.
  const std::string& Request() const { return request_; }

 private:
  const std::size_t maxLength_;
  TFrameState state_ = TFrameState::NeedMore;
  std::string request_;
};
