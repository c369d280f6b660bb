#include "exchange/route_choice.h"

#include <algorithm>

#include "exchange/udp_socket.h"
#include "protocol/packet.h"

namespace brindlemoor {

std::optional<NetworkAdapter> RouteAdapterTo(std::uint32_t destination,
                                             const std::vector<NetworkAdapter>& adapters) {
  SocketLibrary library;
  UdpSocket probe;
  if (!probe.Open() || !probe.Connect({destination, DEVICE_PORT})) return std::nullopt;
  const auto local = probe.LocalEndpoint();
  if (!local || local->address == 0) return std::nullopt;
  const auto up = [](const NetworkAdapter& adapter) { return adapter.up; };
  auto found = std::find_if(adapters.begin(), adapters.end(), [&](const NetworkAdapter& adapter) {
    return up(adapter) && adapter.address == local->address;
  });
  // A further address of an interface is not listed; its network is.
  if (found == adapters.end()) {
    found = std::find_if(adapters.begin(), adapters.end(), [&](const NetworkAdapter& adapter) {
      return up(adapter) && adapter.Contains(local->address);
    });
  }
  if (found == adapters.end()) return std::nullopt;
  return *found;
}

}  // namespace brindlemoor
