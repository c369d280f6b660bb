#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor {

// Why a discovery cannot go out of an adapter.
enum class AdapterUnusable {
  kLoopback,
  kDown,
  kCannotBroadcast,  // a point-to-point link
};

// One IPv4 network this computer is on: an interface and one of its
// addresses. An interface with addresses on several networks is listed once
// per network; further addresses on a network already listed are not.
struct NetworkAdapter {
  std::string name;                  // the system's name for the interface, UTF-8
  std::uint32_t interfaceIndex = 0;  // the system's number for it; 0 when unknown
  std::uint32_t address = 0;         // host order
  int prefixLength = 0;
  bool up = false;
  bool loopback = false;
  bool canBroadcast = false;  // false for point-to-point links

  std::uint32_t Netmask() const;
  // The network's own broadcast address; none for /31 and /32 networks.
  std::optional<std::uint32_t> DirectedBroadcast() const;
  bool Contains(std::uint32_t other) const;
  // A discovery can go out of it: up, not loopback, able to broadcast.
  bool Usable() const { return !WhyUnusable(); }
  // Why a discovery cannot go out of it; nothing when one can.
  std::optional<AdapterUnusable> WhyUnusable() const;
  // "name (address/prefix)", as messages name it.
  std::string Describe() const;
  friend bool operator==(const NetworkAdapter&, const NetworkAdapter&) = default;
};

// The computer's IPv4 adapters, in the system's order; empty when the system
// cannot tell. One listing per platform (adapter_listing_*.cpp).
std::vector<NetworkAdapter> ListNetworkAdapters();

// For the platform listings: adds `adapter` unless the list already holds an
// address of its network on the same interface; true when it was added.
bool AddAdapterAddress(std::vector<NetworkAdapter>& adapters, NetworkAdapter adapter);

// The prefix length of a netmask of contiguous ones; nothing for any other.
std::optional<int> PrefixLengthOf(std::uint32_t netmask);

// Those of `adapters` a discovery goes out of.
std::vector<NetworkAdapter> UsableAdapters(const std::vector<NetworkAdapter>& adapters);

// The adapter `choice` names, by its name or by its address; nothing when
// none does.
std::optional<NetworkAdapter> FindAdapter(const std::vector<NetworkAdapter>& adapters,
                                          std::string_view choice);

}  // namespace brindlemoor
