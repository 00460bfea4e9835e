#pragma once
// Which IPv4 peers may connect to the listening port: a list of addresses and CIDR ranges, as
// an administrator writes it in the settings ("192.168.1.20, 10.0.0.0/8"). Closed by default:
// without a list only the machine itself (127.0.0.1) may connect; "*" opens it to everybody.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// "Invalid AllowedClients entry: <entry>".
class EAddressFilterError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class TAddressFilter {
 public:
  // Admits 127.0.0.1 only.
  TAddressFilter();
  // Admits nobody.
  static TAddressFilter Nobody();
  // Admits every address.
  static TAddressFilter Everybody();
  // Comma-separated entries, each "a.b.c.d" or "a.b.c.d/n" (n from 0 to 32; host bits are
  // ignored), blanks around an entry allowed. Text that is empty or blank admits 127.0.0.1 only;
  // "*" alone admits everybody. Throws EAddressFilterError naming the first malformed entry (an
  // empty one included).
  static TAddressFilter Parse(std::string_view text);

  // address: in host byte order.
  bool Allows(uint32_t address) const;

  // Who may connect, for the start-up line "<program> accepts connections from <Clients()>".
  std::string Clients() const;

  // "a.b.c.d" of an address in host byte order.
  static std::string AddressText(uint32_t address);

 private:
  struct TRange {
    uint32_t Network;
    uint32_t Mask;
  };

  bool everybody_ = false;
  std::vector<TRange> ranges_;
  // The entries as written (blanks trimmed), joined by ", "; empty for the default.
  std::string written_;
};
