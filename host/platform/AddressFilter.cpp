#include "platform/AddressFilter.h"

#include <optional>

#include "common/TrimBlanks.h"

namespace {

// What the setting must look like, for the one who mends the file.
constexpr std::string_view ClientsForm =
    "(IPv4 addresses and CIDR ranges separated by commas, for instance 192.168.1.20, 10.8.0.0/16; or * alone for "
    "every address)";

constexpr uint32_t ThisMachine = 0x7F000001;  // 127.0.0.1

// A decimal number from 0 to max, digits only; no sign and no leading zero, so that nobody's
// "010" is read as one thing here and as octal elsewhere.
std::optional<uint32_t> Number(std::string_view text, uint32_t max) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

// Four numbers from 0 to 255 between three dots.
std::optional<uint32_t> Address(std::string_view text) {
  uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    const std::size_t dot = part < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const auto number = Number(text.substr(0, dot), 255);
    if (!number) return std::nullopt;
    address = address << 8 | *number;
    text.remove_prefix(part < 3 ? dot + 1 : dot);
  }
  return address;
}

}  // namespace

TAddressFilter::TAddressFilter() : ranges_{{ThisMachine, ~uint32_t{0}}} {}

TAddressFilter TAddressFilter::Nobody() {
  TAddressFilter filter;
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
    const std::string_view entry = TrimBlanks(text.substr(0, comma));
    const std::size_t slash = entry.find('/');
    const auto address = Address(entry.substr(0, slash));
    const auto prefix = slash == std::string_view::npos ? std::optional<uint32_t>(32) : Number(entry.substr(slash + 1), 32);
    if (!address || !prefix)
      throw EAddressFilterError("Invalid AllowedClients entry: " + std::string(entry) + " " + std::string(ClientsForm));
    const uint32_t mask = *prefix == 0 ? 0 : ~uint32_t{0} << (32 - *prefix);
    filter.ranges_.push_back({*address & mask, mask});
    filter.written_ += (filter.written_.empty() ? "" : ", ") + std::string(entry);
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
