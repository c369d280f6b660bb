#pragma once

#include <cstdint>

namespace brindlemoor {

// Whether a datagram to `address` would reach every device of a network: the
// limited broadcast, or the broadcast address of a network this computer is on.
bool IsBroadcastAddress(std::uint32_t address);

}  // namespace brindlemoor
