#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brindlemoor::sim {

// Every IPv4 address of the interface named `name`, in the order the system
// lists them (host order); none when the system cannot tell. Unlike the
// tool's adapter list, which takes one address per network, every address
// counts: each is a device's.
std::optional<std::vector<std::uint32_t>> InterfaceAddresses(std::string_view name);

}  // namespace brindlemoor::sim
