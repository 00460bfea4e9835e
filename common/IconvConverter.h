#pragma once
// One iconv conversion descriptor. iconv keeps state, so a converter is used by one thread at
// a time.
#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

class TIconvConverter {
 public:
  // Throws std::runtime_error when the C library cannot convert between the two encodings.
  TIconvConverter(const char* to, const char* from);
  ~TIconvConverter();
  TIconvConverter(const TIconvConverter&) = delete;
  TIconvConverter& operator=(const TIconvConverter&) = delete;

  // Converts the whole input. Where a sequence cannot be converted (or the input ends inside
  // one), handleBad(rest, output) is called with the input from there on: it appends whatever
  // stands in for the sequence and returns how many input bytes to drop (at least one), or
  // throws to refuse the input.
  template <typename THandleBad>
  std::string Convert(std::string_view input, THandleBad&& handleBad);

 private:
  // Converts as much as it can into output; false when it stopped at a bad sequence, with
  // input advanced to it.
  bool ConvertSome(std::string_view& input, std::string& output);

  iconv_t descriptor_;
};

template <typename THandleBad>
std::string TIconvConverter::Convert(std::string_view input, THandleBad&& handleBad) {
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string output;
  output.reserve(input.size() * 2 + 16);
  while (!ConvertSome(input, output)) {
    std::size_t skip = handleBad(input, output);
    if (skip == 0) skip = 1;
    input.remove_prefix(skip < input.size() ? skip : input.size());
  }
  return output;
}
