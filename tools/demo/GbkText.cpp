#include "GbkText.h"

#include <iconv.h>

#include <cstring>

std::string GbkToUtf8(std::string_view gbk) {
  iconv_t converter = iconv_open("UTF-8", "CP936");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(gbk);
  std::string out;
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  while (inLeft > 0) {
    char chunk[256];
    char* outPos = chunk;
    size_t outLeft = sizeof(chunk);
    const size_t result = iconv(converter, &in, &inLeft, &outPos, &outLeft);
    out.append(chunk, static_cast<size_t>(outPos - chunk));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';  // skip the byte that is no CP936
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

std::string_view FieldText(const char* field, size_t width) { return std::string_view(field, strnlen(field, width)); }
