#pragma once
// Which IPv4 peers may connect to the listening port: a list of addresses and CIDR ranges, as
// an administrator writes it in the settings ("192.168.1.20, 10.0.0.0/8").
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
  // Admits everybody.
  TAddressFilter() = default;
  // Admits nobody.
  static TAddressFilter Nobody();
  // Comma-separated entries, each "a.b.c.d" or "a.b.c.d/n" (n from 0 to 32; host bits are
  // ignored), blanks around an entry allowed. Text that is empty or blank admits everybody.
  // Throws EAddressFilterError naming the first malformed entry (an empty one included).
  static TAddressFilter Parse(std::string_view text);

  // address: in host byte order.
  bool Allows(uint32_t address) const;

  // "a.b.c.d" of an address in host byte order.
  static std::string AddressText(uint32_t address);

 private:
  struct TRange {
    uint32_t Network;
    uint32_t Mask;
  };

  bool everybody_ = true;
  std::vector<TRange> ranges_;
};
