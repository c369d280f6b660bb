#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/target_address.h"
#include "network/network_adapters.h"

namespace brindlemoor {

// Consecutive IPv4 addresses a discovery request is sent to one by one, for
// devices that no broadcast of this computer reaches.
struct AddressRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  // As the user wrote it, for naming the range beside the devices it found.
  std::string text;

  std::uint64_t Size() const { return std::uint64_t{last} - first + 1; }
  bool Contains(std::uint32_t address) const { return address >= first && address <= last; }
  friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

// Larger ranges are refused unless forced: a /16 at the default rate is
// already 13 s of requests.
inline constexpr std::uint64_t kLargestUnforcedRange = 65536;

enum class RangeFault {
  kUnreadable,  // not ADDRESS, ADDRESS/PREFIX or FIRST-LAST in dotted decimal
  kReversed,    // FIRST comes after LAST
  kTooLarge,    // more than kLargestUnforcedRange addresses, not forced
  kNotAHost,    // holds an address that reaches no single host
};

struct RangeReading {
  std::optional<AddressRange> range;
  std::optional<RangeFault> fault;
  // For kNotAHost: the lowest such address and what it reaches.
  std::uint32_t address = 0;
  TargetKind kind = TargetKind::kRouted;
  // For kTooLarge: how many addresses it holds.
  std::uint64_t size = 0;
};

// A range as written that could not be read, and why.
struct UnreadRange {
  std::string text;
  RangeReading reading;
};

// Reads a range: "10.77.0.5" (one address), "10.80.1.5-10.80.1.40" (both
// ends included) or "10.77.0.0/24". A prefix means the hosts of that block:
// its first and last addresses, the block's own network and broadcast
// addresses, are left out for prefixes up to /30 (a router may forward a
// datagram to the broadcast address to every host behind it); an address
// inside the block stands for the block. Addresses are four decimal parts,
// never inet_addr's shorthand, in which "10.77/16" would mean 10.0.0.77.
// A range holding the limited broadcast, multicast, 0.0.0.0/8, 240.0.0.0/4 or
// the broadcast address of a network of `adapters` is refused, naming it.
RangeReading ReadAddressRange(std::string_view text, const std::vector<NetworkAdapter>& adapters,
                              bool force);

}  // namespace brindlemoor
