#pragma once

#include <cstddef>
#include <string>

#include "table/device_table.h"

namespace brindlemoor {

// What a row's tooltip says: the adapter its device was found through, which
// Set and Reboot go out of. Empty for a row found through none.
std::string RowToolTip(const DeviceTable& table, std::size_t row);

}  // namespace brindlemoor
