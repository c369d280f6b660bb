#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "network/network_adapters.h"
#include "table/device_table.h"

namespace brindlemoor {

// One row's object of the JSON form (FormatTableJson) without what tells of
// its place among the table's rows, "seq" and "conflicts": its cells from
// "sn" to "live_ip", each text a device sends with its exact bytes in hex,
// then "adapter": {"name", "address"} or null and "range" or null.
nlohmann::ordered_json RowJson(const DeviceTable::Row& cells, const NetworkAdapter* adapter,
                               std::string_view range);

// The keys after the cells'.
inline constexpr std::string_view kJsonAdapterKey = "adapter";
inline constexpr std::string_view kJsonRangeKey = "range";

}  // namespace brindlemoor
