#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "network/network_adapters.h"

namespace brindlemoor::cli {

// The computer's adapters under the headings NAME, ADDRESS (address/prefix),
// BROADCAST, STATE (up or down) and SCANNED (whether a scan goes out of it,
// and if not, why), one line each.
std::string FormatAdapterList(const std::vector<NetworkAdapter>& adapters);

// Why a scan does not go out of an adapter, as the list says it.
std::string_view Describe(AdapterUnusable reason);

}  // namespace brindlemoor::cli
