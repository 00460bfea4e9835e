// log_check: checks a program log written under load with the near-free engine. Every entry must
// be whole: a time stamp "yyyy-mm-dd hh:nn:ss ", then either the received entry ("收到消息: ", CR LF,
// the request) or the result entry ("返回结果: ", CR LF, the reply for the free card), then CR LF,
// and nothing between or after the entries, after the program's own one-line entries of its start
// (who may connect). Passes when each kind appears exactly COUNT times.
//
//   log_check LOGFILE COUNT [REQUEST]
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FreeCard.h"

namespace {

std::string Utf8ToGb18030(std::string_view utf8) {
  iconv_t converter = iconv_open("GB18030", "UTF-8");
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  const bool converted = iconv(converter, &in, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!converted) return {};
  out.resize(out.size() - outLeft);
  return out;
}

bool IsTimeStamp(std::string_view text) {
  constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd ";
  if (text.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: log_check LOGFILE COUNT [REQUEST]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long expected = std::atol(argv[2]);
  const std::string request = argc == 4 ? argv[3] : "<GetGuest/>";
  const std::string receivedEntry = Utf8ToGb18030("收到消息: ") + "\r\n" + request + "\r\n";
  const std::string resultEntry = Utf8ToGb18030("返回结果: ") + "\r\n" + Utf8ToGb18030(FreeCardReply) + "\r\n";

  long received = 0;
  long results = 0;
  std::size_t at = 0;
  const std::string_view text(log);
  // The start's own lines: a time stamp and one line each, before the first request came.
  while (IsTimeStamp(text.substr(at)) && !text.substr(at + 20).starts_with(receivedEntry)) {
    const std::size_t end = text.find("\r\n", at + 20);
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  while (at < text.size()) {
    const std::string_view rest = text.substr(at);
    if (!IsTimeStamp(rest)) break;
    const std::string_view body = rest.substr(20);
    if (body.starts_with(receivedEntry)) {
      ++received;
      at += 20 + receivedEntry.size();
    } else if (body.starts_with(resultEntry)) {
      ++results;
      at += 20 + resultEntry.size();
    } else {
      break;
    }
  }
  const bool whole = at == text.size();
  std::printf("log: %ld received entries, %ld result entries, %s\n", received, results,
              whole ? "every entry whole" : "a broken or unexpected entry");
  if (!whole) std::printf("  at byte %zu of %zu\n", at, text.size());
  return whole && received == expected && results == expected ? 0 : 1;
}
