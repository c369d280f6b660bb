#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/address_range.h"
#include "exchange/range_sweep.h"
#include "network/network_adapters.h"

namespace brindlemoor {

// Where a scan looks: the broadcast out of its adapters, and every address of
// its ranges, asked one by one at `rate` requests a second.
struct ScanReach {
  std::vector<AddressRange> ranges;
  bool broadcast = true;
  double rate = kDefaultRangeRate;
  // Ranges the user wrote that could not be read: the scan tells of them and
  // asks the others.
  std::vector<UnreadRange> unread;
};

// The reach of the ranges as written (ReadAddressRange, against `adapters`),
// with the broadcast: those that cannot be asked go to `unread`.
ScanReach ReadScanReach(const std::vector<std::string>& ranges,
                        const std::vector<NetworkAdapter>& adapters, bool force);

// The ranges of a list as people write one: separated by semicolons, commas,
// blanks or line breaks ("10.77.0.0/24; 10.80.1.5-10.80.1.40").
std::vector<std::string> SplitRangeList(std::string_view text);
// As config.ini keeps them: "10.77.0.0/24;10.80.1.5-10.80.1.40".
std::string JoinRangeList(const std::vector<std::string>& ranges);

}  // namespace brindlemoor
