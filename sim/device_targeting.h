#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/device_simulator.h"

namespace brindlemoor::sim {

// Where a request was sent.
struct RequestDestination {
  std::uint32_t address = 0;
  bool broadcast = false;
};

// The devices a request reaches: every device for a broadcast, otherwise the
// devices answering from the destination address. Devices without an address
// of their own share the simulator's, so they take any destination that no
// device owns.
std::vector<std::size_t> AddressedDevices(std::span<const SimulatedDevice> devices,
                                          RequestDestination destination);

// The one device new settings carrying `mac` are meant for. A broadcast
// reaches only the device with that MAC text; among devices sharing the
// destination address the one with that MAC text wins, and a lone device at
// the address takes the settings whatever MAC text they carry.
std::optional<std::size_t> SetConfigTarget(std::span<const SimulatedDevice> devices,
                                           RequestDestination destination, std::string_view mac);

}  // namespace brindlemoor::sim
