#pragma once
// A host name's lookup with a time limit: the system's resolver waits as long as the name
// servers make it (a hotel's DNS that is down holds it for many seconds), so the lookup runs on
// one of a few threads the program keeps for lookups (TBoundedCalls), owning all it touches, and
// is left to end there by itself when the limit runs out.
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class EHostLookup : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether the text is an IPv4 or IPv6 address, which needs no lookup.
bool IsNumericAddress(const std::string& host);

// The addresses of the host name, as numeric texts in the resolver's order, each once; nothing
// when the lookup did not end within limit. Throws EHostLookup when the name cannot be resolved.
std::optional<std::vector<std::string>> LookUpHost(const std::string& host, std::chrono::milliseconds limit);
