#pragma once

#include <cstdint>
#include <vector>

namespace brindlemoor {

// The broadcast addresses of this computer's IPv4 networks (each interface's
// address with its host part all ones), besides the limited broadcast.
std::vector<std::uint32_t> LocalBroadcastAddresses();

// Whether a datagram to `address` would reach every device of a network: the
// limited broadcast, or the broadcast address of a network this computer is on.
bool IsBroadcastAddress(std::uint32_t address);

}  // namespace brindlemoor
