#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "network/network_adapters.h"

namespace brindlemoor {

// The adapter of `adapters` the system's routes send a datagram to
// `destination` out of, as the system tells it (nothing is sent): the one
// holding the address it would send from, or else the one whose network
// holds that address. None when no route leads there, or when the address is
// none of the adapters'.
std::optional<NetworkAdapter> RouteAdapterTo(std::uint32_t destination,
                                             const std::vector<NetworkAdapter>& adapters);

}  // namespace brindlemoor
