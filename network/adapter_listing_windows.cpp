#include <winsock2.h>
// After winsock2.h, whose types it needs.
#include <iphlpapi.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "network/network_adapters.h"
#include "text/utf16_text.h"

namespace brindlemoor {
namespace {

// What the address table leaves out: the interface an address is on.
struct InterfaceFacts {
  std::string name;
  bool up = false;
  bool loopback = false;
  bool canBroadcast = false;
};

// Room for the tables of most computers; a larger answer is asked for again.
constexpr ULONG kFirstBufferBytes = 16 * 1024;
// Interfaces may come and go between the call that tells the room and the next
// one; past this many calls the answer does not settle and none is taken.
constexpr int kMostCalls = 4;

// What a table call answered, and the table when it answered NO_ERROR. The
// buffer is of 8-byte words, as the tables hold 64-bit fields.
struct Answer {
  ULONG result = NO_ERROR;
  std::vector<ULONGLONG> buffer;
};

// Runs `call(buffer, &bytes)` with a buffer as large as the last call asked
// for, for as long as it answers `tooSmall`.
template <typename Call>
Answer Fetch(ULONG tooSmall, Call call) {
  Answer answer;
  ULONG bytes = kFirstBufferBytes;
  for (int i = 0; i < kMostCalls; ++i) {
    answer.buffer.assign((bytes + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG), 0);
    answer.result = call(answer.buffer.data(), &bytes);
    if (answer.result != tooSmall) break;
  }
  return answer;
}

// What GetAdaptersAddresses tells of each IPv4 interface, by index, and the
// interface's addresses where the system gives their prefix lengths (Windows
// Vista and later); nothing when the system cannot tell.
struct InterfaceList {
  std::map<DWORD, InterfaceFacts> interfaces;
  std::vector<NetworkAdapter> adapters;
  bool prefixesKnown = true;
};

std::optional<InterfaceList> ListInterfaces() {
  const Answer answer = Fetch(ERROR_BUFFER_OVERFLOW, [](void* list, ULONG* bytes) {
    return GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, static_cast<IP_ADAPTER_ADDRESSES*>(list), bytes);
  });
  InterfaceList list;
  // A computer without any IPv4 interface.
  if (answer.result == ERROR_NO_DATA) return list;
  if (answer.result != NO_ERROR) return std::nullopt;
  for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(answer.buffer.data()); entry;
       entry = entry->Next) {
    InterfaceFacts& facts = list.interfaces[entry->IfIndex];
    if (entry->FriendlyName) facts.name = Narrow(entry->FriendlyName);
    if (facts.name.empty()) facts.name = "interface " + std::to_string(entry->IfIndex);
    facts.up = entry->OperStatus == IfOperStatusUp;
    facts.loopback = entry->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
    // Point-to-point links have no broadcast, and neither has the loopback
    // elsewhere, which keeps the listings of the systems alike.
    facts.canBroadcast =
        entry->IfType != IF_TYPE_PPP && entry->IfType != IF_TYPE_TUNNEL && !facts.loopback;
    for (auto* unicast =
             reinterpret_cast<const IP_ADAPTER_UNICAST_ADDRESS_LH*>(entry->FirstUnicastAddress);
         unicast; unicast = unicast->Next) {
      // Windows XP's entries end before the prefix length.
      if (unicast->Length < sizeof(IP_ADAPTER_UNICAST_ADDRESS_LH)) list.prefixesKnown = false;
      const SOCKADDR* address = unicast->Address.lpSockaddr;
      if (!list.prefixesKnown || !address || address->sa_family != AF_INET) continue;
      const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
      if (ipv4->sin_addr.s_addr == 0) continue;
      NetworkAdapter adapter;
      adapter.name = facts.name;
      adapter.interfaceIndex = entry->IfIndex;
      adapter.address = ntohl(ipv4->sin_addr.s_addr);
      adapter.prefixLength = unicast->OnLinkPrefixLength;
      adapter.up = facts.up;
      adapter.loopback = facts.loopback;
      adapter.canBroadcast = facts.canBroadcast;
      AddAdapterAddress(list.adapters, std::move(adapter));
    }
  }
  return list;
}

// Windows XP: only the address table holds the netmasks. Unsorted: the
// system's own order.
std::vector<NetworkAdapter> FromAddressTable(const std::map<DWORD, InterfaceFacts>& interfaces) {
  std::vector<NetworkAdapter> adapters;
  const Answer table = Fetch(ERROR_INSUFFICIENT_BUFFER, [](void* rows, ULONG* bytes) {
    return GetIpAddrTable(static_cast<MIB_IPADDRTABLE*>(rows), bytes, FALSE);
  });
  if (table.result != NO_ERROR) return adapters;
  const auto& rows = *reinterpret_cast<const MIB_IPADDRTABLE*>(table.buffer.data());
  for (DWORD i = 0; i < rows.dwNumEntries; ++i) {
    const MIB_IPADDRROW& row = rows.table[i];
    // Adapters without an address yet (no cable, no DHCP answer) hold 0.0.0.0.
    if (row.dwAddr == 0) continue;
    const auto prefixLength = PrefixLengthOf(ntohl(row.dwMask));
    if (!prefixLength) continue;
    NetworkAdapter adapter;
    // An interface missing from the list (it came after the list was taken)
    // is named by its index and not claimed to be up.
    const auto found = interfaces.find(row.dwIndex);
    if (found != interfaces.end()) {
      adapter.name = found->second.name;
      adapter.up = found->second.up;
      adapter.loopback = found->second.loopback;
      adapter.canBroadcast = found->second.canBroadcast;
    } else {
      adapter.name = "interface " + std::to_string(row.dwIndex);
    }
    adapter.interfaceIndex = row.dwIndex;
    adapter.address = ntohl(row.dwAddr);
    adapter.prefixLength = *prefixLength;
    AddAdapterAddress(adapters, std::move(adapter));
  }
  return adapters;
}

}  // namespace

std::vector<NetworkAdapter> ListNetworkAdapters() {
  auto list = ListInterfaces();
  if (!list) return {};
  if (list->prefixesKnown) return std::move(list->adapters);
  return FromAddressTable(list->interfaces);
}

}  // namespace brindlemoor
