/*
 * Works out which simulated devices a request reaches, as ascending indexes into the device list.
 * AddressedDevices goes by destination alone; SetConfigTarget narrows its result to at most one
 * device.
 */
#include "sim/device_targeting.h"

#include <algorithm>

namespace brindlemoor::sim {
namespace {

std::vector<std::size_t> DevicesAt(std::span<const SimulatedDevice> devices,
                                   std::uint32_t address) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].address == address) found.push_back(i);
  }
  return found;
}

}  // namespace

std::vector<std::size_t> AddressedDevices(std::span<const SimulatedDevice> devices,
                                          RequestDestination destination) {
  if (destination.broadcast) {
    std::vector<std::size_t> all(devices.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
  }
  auto owners = DevicesAt(devices, destination.address);
  // With devices at addresses 0, 0 and A, a request to A gives index 2, and one to any other
  // address gives 0 and 1.
  return owners.empty() ? DevicesAt(devices, 0) : owners;
}

std::optional<std::size_t> SetConfigTarget(std::span<const SimulatedDevice> devices,
                                           RequestDestination destination, std::string_view mac) {
  const auto candidates = AddressedDevices(devices, destination);
  // If candidates share a MAC text, the lowest index wins.
  const auto match = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t i) {
    return devices[i].settings.macAddress == mac;
  });
  if (match != candidates.end()) return *match;
  // A broadcast nobody matches has no target, even with a single device.
  if (!destination.broadcast && candidates.size() == 1) return candidates.front();
  return std::nullopt;
}

}  // namespace brindlemoor::sim
