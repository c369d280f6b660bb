#include "exchange/broadcast_addresses.h"

#include <algorithm>

#include "network/network_adapters.h"
#include "protocol/ipv4_text.h"

namespace brindlemoor {

bool IsBroadcastAddress(std::uint32_t address) {
  if (address == kAllOnesAddress) return true;
  const auto adapters = ListNetworkAdapters();
  return std::any_of(adapters.begin(), adapters.end(), [&](const NetworkAdapter& adapter) {
    return adapter.up && adapter.canBroadcast && adapter.DirectedBroadcast() == address;
  });
}

}  // namespace brindlemoor
