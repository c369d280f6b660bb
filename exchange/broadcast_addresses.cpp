#include "exchange/broadcast_addresses.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "protocol/ipv4_text.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#include "exchange/udp_socket.h"
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

namespace brindlemoor {
namespace {

std::uint32_t HostOrder(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

// Address and netmask give the broadcast address, whatever the system reports
// as one (Windows reports the limited broadcast for every interface).
// Networks of one or two addresses (/31, /32) have none.
std::optional<std::uint32_t> DirectedBroadcast(std::uint32_t address, std::uint32_t netmask) {
  if (netmask >= 0xFFFFFFFEu) return std::nullopt;
  return address | ~netmask;
}

// The broadcast addresses of this computer's IPv4 networks (each interface's
// address with its host part all ones), besides the limited broadcast.
#ifdef _WIN32

// Past this many entries the list is not grown again: the call fails for
// another reason than room.
constexpr std::size_t kMostInterfaces = 1 << 16;

std::vector<std::uint32_t> LocalBroadcastAddresses() {
  std::vector<std::uint32_t> addresses;
  SocketLibrary library;
  UdpSocket socket;
  if (!library.Started() || !socket.Open()) return addresses;
  // A computer may hold hundreds of addresses: the list grows until it fits,
  // as the call says nothing of the room it needs.
  std::vector<INTERFACE_INFO> interfaces(64);
  DWORD bytes = 0;
  while (WSAIoctl(socket.Native(), SIO_GET_INTERFACE_LIST, nullptr, 0, interfaces.data(),
                  static_cast<DWORD>(interfaces.size() * sizeof(INTERFACE_INFO)), &bytes, nullptr,
                  nullptr) != 0) {
    const int error = WSAGetLastError();
    if ((error != WSAEFAULT && error != WSAENOBUFS) || interfaces.size() >= kMostInterfaces) {
      return addresses;
    }
    interfaces.resize(interfaces.size() * 4);
  }
  for (DWORD i = 0; i < bytes / sizeof(INTERFACE_INFO); ++i) {
    const INTERFACE_INFO& entry = interfaces[i];
    if (!(entry.iiFlags & IFF_UP) || !(entry.iiFlags & IFF_BROADCAST)) continue;
    const auto broadcast =
        DirectedBroadcast(HostOrder(&entry.iiAddress.Address), HostOrder(&entry.iiNetmask.Address));
    if (broadcast) addresses.push_back(*broadcast);
  }
  return addresses;
}

#else

std::vector<std::uint32_t> LocalBroadcastAddresses() {
  std::vector<std::uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask) continue;
    if (!(entry->ifa_flags & IFF_UP) || !(entry->ifa_flags & IFF_BROADCAST)) continue;
    const auto broadcast =
        DirectedBroadcast(HostOrder(entry->ifa_addr), HostOrder(entry->ifa_netmask));
    if (broadcast) addresses.push_back(*broadcast);
  }
  freeifaddrs(list);
  return addresses;
}

#endif

}  // namespace

bool IsBroadcastAddress(std::uint32_t address) {
  if (address == kAllOnesAddress) return true;
  const auto local = LocalBroadcastAddresses();
  return std::find(local.begin(), local.end(), address) != local.end();
}

}  // namespace brindlemoor
