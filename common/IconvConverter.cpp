/*
 * Runs text through iconv piece by piece. ConvertSome works until the input is used up or a bad
 * sequence stops it; Convert, in the header, then lets its caller deal with that sequence and
 * calls again. Both use the one descriptor, whose state Convert resets first.
 */
#include "common/IconvConverter.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

TIconvConverter::TIconvConverter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {
  if (descriptor_ == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("Code page conversion from ") + from + " to " + to + " is not available");
}

TIconvConverter::~TIconvConverter() { iconv_close(descriptor_); }

bool TIconvConverter::ConvertSome(std::string_view& input, std::string& output) {
  while (!input.empty()) {
    const std::size_t used = output.size();
    // Spare capacity of more than 16 bytes is used up first; without it, 100 used bytes grow to
    // 264, so a round after E2BIG has new room.
    output.resize(output.capacity() > used + 16 ? output.capacity() : used * 2 + 64);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    const std::size_t result = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
    // Kept at once, before the calls below can change errno.
    const int error = errno;
    output.resize(output.size() - outLeft);
    input.remove_prefix(input.size() - inLeft);
    if (result != static_cast<std::size_t>(-1)) return true;
    if (error == E2BIG) continue;
    if (error == EILSEQ || error == EINVAL) return false;
    throw std::runtime_error(std::string("Code page conversion failed: ") + std::strerror(error));
  }
  return true;
}
