/*
 * Collects a request across reads, checking its length before each append so that request_ never
 * outgrows maxLength_.
 */
#include "service/ZeroTerminatedFrame.h"

TFrameState TZeroTerminatedFrame::Feed(std::string_view bytes) {
  if (state_ != TFrameState::NeedMore) return state_;
  const std::size_t zero = bytes.find('\0');
  // With no 0x00, npos takes everything.
  const std::string_view part = bytes.substr(0, zero);
  if (request_.size() + part.size() > maxLength_) {
    state_ = TFrameState::Refused;
    request_.clear();
    return state_;
  }
  request_ += part;
  if (zero != std::string_view::npos) state_ = TFrameState::Complete;
  return state_;
}
