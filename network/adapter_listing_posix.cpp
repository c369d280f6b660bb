#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "network/network_adapters.h"

namespace brindlemoor {

std::vector<NetworkAdapter> ListNetworkAdapters() {
  std::vector<NetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return adapters;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask) continue;
    const auto hostOrder = [](const sockaddr* address) {
      return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    };
    const auto prefixLength = PrefixLengthOf(hostOrder(entry->ifa_netmask));
    if (!prefixLength) continue;
    NetworkAdapter adapter;
    adapter.name = entry->ifa_name;
    adapter.address = hostOrder(entry->ifa_addr);
    adapter.prefixLength = *prefixLength;
    // Running, not merely switched on: a cable pulled leaves IFF_UP set.
    adapter.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
    adapter.loopback = entry->ifa_flags & IFF_LOOPBACK;
    adapter.canBroadcast = entry->ifa_flags & IFF_BROADCAST;
    // Looked up once an address proves to be a new adapter's: each lookup
    // costs a socket, and an interface may hold thousands of addresses.
    if (AddAdapterAddress(adapters, std::move(adapter)))
      adapters.back().interfaceIndex = if_nametoindex(entry->ifa_name);
  }
  freeifaddrs(list);
  return adapters;
}

}  // namespace brindlemoor
