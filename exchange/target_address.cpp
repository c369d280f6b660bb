/*
 * Classifies an address by going from fixed address blocks to the computer's own networks; the
 * first match wins.
 */
#include "exchange/target_address.h"

#include <algorithm>

#include "protocol/ipv4_text.h"

namespace brindlemoor {

TargetAddress ClassifyTarget(std::uint32_t address, const std::vector<NetworkAdapter>& adapters) {
  for (const NonHostBlock& block : kNonHostBlocks) {
    if (address >= block.first && address <= block.last) return {block.kind, std::nullopt};
  }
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
