#include "exchange/target_address.h"

#include <algorithm>

#include "protocol/ipv4_text.h"

namespace brindlemoor {
namespace {

bool InBlock(std::uint32_t address, std::uint32_t block, int prefixLength) {
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - prefixLength);
  return (address & mask) == block;
}

}  // namespace

TargetAddress ClassifyTarget(std::uint32_t address, const std::vector<NetworkAdapter>& adapters) {
  if (address == kAllOnesAddress) return {TargetKind::kLimitedBroadcast, std::nullopt};
  if (InBlock(address, 0x00000000, 8)) return {TargetKind::kThisNetwork, std::nullopt};
  if (InBlock(address, 0xE0000000, 4)) return {TargetKind::kMulticast, std::nullopt};
  if (InBlock(address, 0xF0000000, 4)) return {TargetKind::kReserved, std::nullopt};
  const auto directed = std::find_if(adapters.begin(), adapters.end(), [&](const auto& adapter) {
    return adapter.up && adapter.canBroadcast && adapter.DirectedBroadcast() == address;
  });
  if (directed != adapters.end()) return {TargetKind::kDirectedBroadcast, *directed};
  const bool onNetwork = std::any_of(adapters.begin(), adapters.end(), [&](const auto& adapter) {
    return adapter.up && adapter.Contains(address);
  });
  return {onNetwork ? TargetKind::kOnAdapterNetwork : TargetKind::kRouted, std::nullopt};
}

}  // namespace brindlemoor
