#include "platform/AddressFilter.h"

#include <boost/asio/ip/network_v4.hpp>
#include <optional>

#include "common/TrimBlanks.h"

namespace {

// What the setting must look like, for the one who mends the file.
constexpr std::string_view ClientsForm =
    "(IPv4 addresses and CIDR ranges separated by commas, for instance 192.168.1.20, 10.8.0.0/16; or * alone for "
    "every address)";

constexpr uint32_t ThisMachine = 0x7F000001;  // 127.0.0.1

// The range an entry names, taken only in the form Asio writes it back ("a.b.c.d" or "a.b.c.d/n",
// no leading zeros): some systems' readers also take "10.1", "010.0.0.1" (octal), "0x0a.0.0.1" or
// a port, and the same line would then admit other addresses on another desk. A prefix of more
// than two digits is refused before Asio reads it with atoi, whose result beyond int is undefined.
std::optional<boost::asio::ip::network_v4> Range(const std::string& entry) {
  boost::system::error_code error;
  if (entry.find('/') == std::string::npos) {
    const boost::asio::ip::address_v4 address = boost::asio::ip::make_address_v4(entry, error);
    if (error || address.to_string() != entry) return std::nullopt;
    return boost::asio::ip::network_v4(address, 32);
  }
  constexpr std::size_t LongestPrefix = 2;  // "32"
  if (entry.size() - entry.find('/') - 1 > LongestPrefix) return std::nullopt;
  const boost::asio::ip::network_v4 range = boost::asio::ip::make_network_v4(entry, error);
  if (error || range.to_string() != entry) return std::nullopt;
  return range;
}

}  // namespace

// A mask of all ones makes the range a single address. written_ stays empty, by which Clients
// knows the default.
TAddressFilter::TAddressFilter() : ranges_{{ThisMachine, ~uint32_t{0}}} {}

TAddressFilter TAddressFilter::Nobody() {
  TAddressFilter filter;
  // The constructor has put this machine in the list; without the clearing it would still be
  // admitted.
  filter.ranges_.clear();
  filter.written_ = "no address";
  return filter;
}

TAddressFilter TAddressFilter::Everybody() {
  TAddressFilter filter;
  filter.everybody_ = true;
  return filter;
}

TAddressFilter TAddressFilter::Parse(std::string_view text) {
  if (TrimBlanks(text).empty()) return TAddressFilter();
  if (TrimBlanks(text) == "*") return Everybody();
  TAddressFilter filter;
  filter.ranges_.clear();
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string entry(TrimBlanks(text.substr(0, comma)));
    const auto range = Range(entry);
    if (!range) throw EAddressFilterError("Invalid AllowedClients entry: " + entry + " " + std::string(ClientsForm));
    filter.ranges_.push_back({range->network().to_uint(), range->netmask().to_uint()});
    filter.written_ += (filter.written_.empty() ? "" : ", ") + entry;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return filter;
}

bool TAddressFilter::Allows(uint32_t address) const {
  if (everybody_) return true;
  for (const TRange& range : ranges_)
    if ((address & range.Mask) == range.Network) return true;
  return false;
}

std::string TAddressFilter::Clients() const {
  if (everybody_) return "every address";
  if (written_.empty()) return "127.0.0.1 only; set AllowedClients in Option.ini to admit the PMS's addresses";
  return written_;
}

std::string TAddressFilter::AddressText(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
         std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}
