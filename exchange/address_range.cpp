#include "exchange/address_range.h"

#include <algorithm>
#include <charconv>

namespace brindlemoor {
namespace {

std::optional<std::uint32_t> ReadDottedDecimal(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    const auto digits =
        std::min<std::size_t>(text.size(), std::find_if_not(text.begin(), text.end(), [](char c) {
                                             return c >= '0' && c <= '9';
                                           }) - text.begin());
    unsigned value = 0;
    if (digits == 0 || digits > 3 ||
        std::from_chars(text.data(), text.data() + digits, value).ec != std::errc{} || value > 255)
      return std::nullopt;
    address = address << 8 | value;
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

std::optional<int> ReadPrefixLength(std::string_view text) {
  int length = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  // An int accepts a minus sign, so "-1" parses and is turned down by the lower bound; the end
  // check turns down "2x".
  if (text.empty() || text.size() > 2 || error != std::errc{} || end != text.data() + text.size() ||
      length < 0 || length > 32)
    return std::nullopt;
  return length;
}

std::optional<AddressRange> ReadRangeText(std::string_view text) {
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    const auto address = ReadDottedDecimal(text.substr(0, slash));
    const auto length = ReadPrefixLength(text.substr(slash + 1));
    if (!address || !length) return std::nullopt;
    // Shifting a 32-bit value by 32 is undefined, so /0 gets its mask without a shift.
    const std::uint32_t mask = *length == 0 ? 0 : ~std::uint32_t{0} << (32 - *length);
    std::uint32_t first = *address & mask;
    std::uint32_t last = first | ~mask;
    if (*length <= 30) {
      ++first;
      --last;
    }
    return AddressRange{first, last, std::string(text)};
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    const auto first = ReadDottedDecimal(text.substr(0, dash));
    const auto last = ReadDottedDecimal(text.substr(dash + 1));
    if (!first || !last) return std::nullopt;
    return AddressRange{*first, *last, std::string(text)};
  }
  const auto address = ReadDottedDecimal(text);
  if (!address) return std::nullopt;
  return AddressRange{*address, *address, std::string(text)};
}

// The lowest address of the range that reaches no single host: within the
// blocks that never do, or a broadcast address of the computer's networks.
std::optional<std::uint32_t> FirstNonHost(const AddressRange& range,
                                          const std::vector<NetworkAdapter>& adapters) {
  std::optional<std::uint32_t> lowest;
  const auto consider = [&](std::uint32_t address) {
    if (range.Contains(address) && (!lowest || address < *lowest)) lowest = address;
  };
  for (const NonHostBlock& block : kNonHostBlocks) {
    // Where a block overlaps the range, the larger of the two starts is the lowest address they
    // share.
    if (block.first <= range.last && range.first <= block.last)
      consider(std::max(block.first, range.first));
  }
  for (const NetworkAdapter& adapter : adapters) {
    const auto broadcast = adapter.DirectedBroadcast();
    if (broadcast && !ClassifyTarget(*broadcast, adapters).IsOneHost()) consider(*broadcast);
  }
  return lowest;
}

}  // namespace

RangeReading ReadAddressRange(std::string_view text, const std::vector<NetworkAdapter>& adapters,
                              bool force) {
  RangeReading reading;
  const auto range = ReadRangeText(text);
  if (!range) {
    reading.fault = RangeFault::kUnreadable;
  } else if (range->first > range->last) {
    reading.fault = RangeFault::kReversed;
  } else if (range->Size() > kLargestUnforcedRange && !force) {
    reading.fault = RangeFault::kTooLarge;
    reading.size = range->Size();
  } else if (const auto nonHost = FirstNonHost(*range, adapters)) {
    reading.fault = RangeFault::kNotAHost;
    reading.address = *nonHost;
    reading.kind = ClassifyTarget(*nonHost, adapters).kind;
  } else {
    reading.range = range;
  }
  return reading;
}

}  // namespace brindlemoor
