#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "network/network_adapters.h"

namespace brindlemoor {

// What an IPv4 address reaches as the target of a command.
enum class TargetKind {
  kOnAdapterNetwork,   // one host, on the network of an adapter that is up
  kRouted,             // one host, on no adapter's network: only the routes lead there
  kLimitedBroadcast,   // 255.255.255.255: every host of the networks it leaves through
  kDirectedBroadcast,  // every host of a network this computer is on
  kMulticast,          // 224.0.0.0/4: every host that joined the group
  kThisNetwork,        // 0.0.0.0/8: stands for this network, never a host
  kReserved,           // 240.0.0.0/4 but the limited broadcast: never a host
};

struct TargetAddress {
  TargetKind kind = TargetKind::kRouted;
  // For kDirectedBroadcast, the adapter whose network it is.
  std::optional<NetworkAdapter> adapter;

  // Whether a datagram to it reaches at most one device.
  bool IsOneHost() const {
    return kind == TargetKind::kOnAdapterNetwork || kind == TargetKind::kRouted;
  }
};

// Addresses that never name one host, whatever the computer's networks.
struct NonHostBlock {
  std::uint32_t first;
  std::uint32_t last;
  TargetKind kind;
};
inline constexpr NonHostBlock kNonHostBlocks[] = {
    {0xFFFFFFFF, 0xFFFFFFFF, TargetKind::kLimitedBroadcast},
    {0x00000000, 0x00FFFFFF, TargetKind::kThisNetwork},  // 0.0.0.0/8
    {0xE0000000, 0xEFFFFFFF, TargetKind::kMulticast},    // 224.0.0.0/4
    {0xF0000000, 0xFFFFFFFF, TargetKind::kReserved},     // 240.0.0.0/4
};

// What `address` is, given the computer's adapters (ListNetworkAdapters).
TargetAddress ClassifyTarget(std::uint32_t address, const std::vector<NetworkAdapter>& adapters);

}  // namespace brindlemoor
