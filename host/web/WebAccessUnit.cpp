#include "web/WebAccessUnit.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsDigits(std::string_view text) {
  // The unsigned char parameter matters: isdigit is undefined for negative values, which bytes
  // above 0x7F can be as plain char.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A port as a browser writes it: 1 to 65535, no leading zero.
bool IsPort(std::string_view text) {
  // The length test comes before stoul, so a long run of digits cannot make it throw.
  return IsDigits(text) && text.size() <= 5 && text[0] != '0' && std::stoul(std::string(text)) <= 65535;
}

// A host name or IPv4 address in lower case: labels of letters, digits and hyphens between dots.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    const std::string_view label = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty label means a leading, trailing or doubled dot, as in "a..b".
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const unsigned char c : label)
      if (!(std::islower(c) || std::isdigit(c) || c == '-')) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// An IPv6 address in brackets, lower-case hexadecimal.
bool IsBracketedIPv6(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inside = host.substr(1, host.size() - 2);
  return std::all_of(inside.begin(), inside.end(), [](unsigned char c) {
    return std::isdigit(c) || (c >= 'a' && c <= 'f') || c == ':' || c == '.';
  });
}

bool IsOrigin(std::string_view entry) {
  std::string_view rest;
  std::string_view defaultPort;
  if (entry.starts_with("http://")) {
    rest = entry.substr(7);
    defaultPort = "80";
  } else if (entry.starts_with("https://")) {
    rest = entry.substr(8);
    defaultPort = "443";
  } else {
    return false;
  }
  std::string_view host = rest;
  const std::size_t colon = rest.rfind(':');
  const std::size_t bracket = rest.rfind(']');
  // Colons inside brackets belong to the address: "[::1]:8080" has its last colon after the
  // bracket, so 8080 is the port, while "[::1]" has none.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view port = rest.substr(colon + 1);
    // A browser leaves out the scheme's default port: an origin written with it never matches.
    if (!IsPort(port) || port == defaultPort) return false;
    host = rest.substr(0, colon);
  }
  // Neither form admits a slash, so even a lone trailing one refuses the entry.
  return IsHostName(host) || IsBracketedIPv6(host);
}

// What an entry must look like, for the one who mends the file.
constexpr std::string_view OriginForm =
    "(an origin as the browser sends it: http:// or https://, the host in lower case, a port only when it is not "
    "the scheme's default, no path and no trailing slash; for instance https://pms.example.com or "
    "http://127.0.0.1:3000)";

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

}  // namespace

std::vector<std::string> TWebAccess::ParseOrigins(std::string_view origins) {
  std::vector<std::string> parsed;
  std::size_t position = 0;
  while (position < origins.size()) {
    if (IsSeparator(origins[position])) {
      ++position;
      continue;
    }
    std::size_t end = position;
    while (end < origins.size() && !IsSeparator(origins[end])) ++end;
    const std::string_view entry = origins.substr(position, end - position);
    if (!IsOrigin(entry))
      throw EWebOriginsError("Invalid WebOrigins entry: " + std::string(entry) + " " + std::string(OriginForm));
    parsed.emplace_back(entry);
    position = end;
  }
  return parsed;
}

TWebAccess::TWebAccess(std::vector<std::string> origins, uint16_t port) : origins_(std::move(origins)) {
  const std::string portText = std::to_string(port);
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    hosts_.push_back(std::string(host) + ":" + portText);
    origins_.push_back("http://" + hosts_.back());
  }
}

bool TWebAccess::HostAllowed(std::string_view host) const {
  // Host names are case-insensitive; a browser sends them in lower case, a program may not.
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(hosts_.begin(), hosts_.end(), lower) != hosts_.end();
}

bool TWebAccess::OriginAllowed(std::string_view origin) const {
  // Unlike Host, Origin is compared without lowering its case.
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}
