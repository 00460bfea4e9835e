#include "Cp936.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

class TIconv {
 public:
  TIconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to CP936");
  }
  ~TIconv() { iconv_close(handle_); }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  iconv_t Get() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

std::string Utf8ToCp936(std::string_view utf8) {
  TIconv converter("CP936", "UTF-8");
  // CP936 never needs more bytes than UTF-8 for the same character.
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* outPos = out.data();
  size_t outLeft = out.size();
  if (iconv(converter.Get(), &in, &inLeft, &outPos, &outLeft) == static_cast<size_t>(-1))
    throw std::runtime_error(errno == EILSEQ ? "text is not UTF-8 or has a character CP936 lacks"
                                             : "text cannot be converted to CP936");
  out.resize(out.size() - outLeft);
  return out;
}
