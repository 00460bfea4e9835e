#include "service/HttpLookalike.h"

#include "common/AsciiCase.h"

namespace {

// A method token of upper-case letters, a space, a target without spaces, a space, "HTTP/".
bool IsRequestLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] >= 'A' && line[at] <= 'Z') ++at;
  if (at == 0 || at >= line.size() || line[at] != ' ') return false;
  const std::size_t targetEnd = line.find(' ', at + 1);
  if (targetEnd == std::string_view::npos || targetEnd == at + 1) return false;
  return line.substr(targetEnd + 1).starts_with("HTTP/");
}

bool IsHostHeader(std::string_view line) {
  constexpr std::string_view name = "host:";
  return line.size() >= name.size() && SameIgnoringAsciiCase(line.substr(0, name.size()), name);
}

}  // namespace

bool LooksLikeHttpRequest(std::string_view request) {
  // Headers stand before the body; an XML request has nothing but white space before its '<'.
  const std::string_view head = request.substr(0, request.find('<'));
  bool first = true;
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t end = head.find('\n', start);
    std::string_view line = head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if ((first && IsRequestLine(line)) || IsHostHeader(line)) return true;
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}
