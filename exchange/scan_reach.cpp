#include "exchange/scan_reach.h"

#include <utility>

namespace brindlemoor {

ScanReach ReadScanReach(const std::vector<std::string>& ranges,
                        const std::vector<NetworkAdapter>& adapters, bool force) {
  ScanReach reach;
  for (const std::string& text : ranges) {
    RangeReading reading = ReadAddressRange(text, adapters, force);
    if (reading.range) {
      reach.ranges.push_back(std::move(*reading.range));
    } else {
      reach.unread.push_back({text, std::move(reading)});
    }
  }
  return reach;
}

std::vector<std::string> SplitRangeList(std::string_view text) {
  constexpr std::string_view kSeparators = ";, \t\r\n";
  std::vector<std::string> ranges;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(kSeparators);
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const auto end = std::min(text.find_first_of(kSeparators), text.size());
    ranges.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return ranges;
}

std::string JoinRangeList(const std::vector<std::string>& ranges) {
  std::string text;
  for (const std::string& range : ranges) text += (text.empty() ? "" : ";") + range;
  return text;
}

}  // namespace brindlemoor
