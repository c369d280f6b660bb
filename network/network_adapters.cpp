/*
 * Works out an adapter's network from its host-order address and prefix length, and picks adapters
 * out of a list. Containment and the broadcast address both rest on Netmask(), and
 * AddAdapterAddress uses containment to spot a network already listed. UsableAdapters keeps those
 * for which WhyUnusable() gives no reason.
 */
#include "network/network_adapters.h"

#include <algorithm>
#include <bit>

#include "protocol/ipv4_text.h"

namespace brindlemoor {

std::uint32_t NetworkAdapter::Netmask() const {
  // Zero is handled apart because shifting a 32-bit value by 32 is undefined; /24 shifts by 8,
  // giving 0xFFFFFF00.
  return prefixLength <= 0 ? 0 : ~std::uint32_t{0} << (32 - std::min(prefixLength, 32));
}

std::optional<std::uint32_t> NetworkAdapter::DirectedBroadcast() const {
  if (prefixLength >= 31) return std::nullopt;
  return address | ~Netmask();
}

bool NetworkAdapter::Contains(std::uint32_t other) const {
  return (other & Netmask()) == (address & Netmask());
}

std::optional<AdapterUnusable> NetworkAdapter::WhyUnusable() const {
  // The first reason found wins, so a loopback that is down reports kLoopback.
  if (loopback) return AdapterUnusable::kLoopback;
  if (!up) return AdapterUnusable::kDown;
  if (!canBroadcast) return AdapterUnusable::kCannotBroadcast;
  return std::nullopt;
}

std::string NetworkAdapter::Describe() const {
  return name + " (" + FormatIpv4(address) + "/" + std::to_string(prefixLength) + ")";
}

bool AddAdapterAddress(std::vector<NetworkAdapter>& adapters, NetworkAdapter adapter) {
  const bool known = std::any_of(adapters.begin(), adapters.end(), [&](const NetworkAdapter& a) {
    return a.name == adapter.name && a.prefixLength == adapter.prefixLength &&
           a.Contains(adapter.address);
  });
  if (!known) adapters.push_back(std::move(adapter));
  return !known;
}

std::optional<int> PrefixLengthOf(std::uint32_t netmask) {
  const int length = std::countl_one(netmask);
  if (std::countr_zero(netmask) + length != 32) return std::nullopt;
  return length;
}

std::vector<NetworkAdapter> UsableAdapters(const std::vector<NetworkAdapter>& adapters) {
  std::vector<NetworkAdapter> usable;
  std::copy_if(adapters.begin(), adapters.end(), std::back_inserter(usable),
               [](const NetworkAdapter& adapter) { return adapter.Usable(); });
  return usable;
}

std::optional<NetworkAdapter> FindAdapter(const std::vector<NetworkAdapter>& adapters,
                                          std::string_view choice) {
  const auto address = ParseIpv4Text(choice);
  for (const NetworkAdapter& adapter : adapters) {
    // The first match in list order wins, so a name listed for several networks yields its first
    // entry; the address reaches the others.
    if (adapter.name == choice || (address && adapter.address == *address)) return adapter;
  }
  return std::nullopt;
}

}  // namespace brindlemoor
