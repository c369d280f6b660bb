#pragma once

#include <cstddef>
#include <string>

#include "table/device_table.h"

namespace brindlemoor {

// What a row's tooltip says, one line each, separated by '\n': the adapter
// its device was found through, which Set and Reboot go out of; then, for
// each value other rows share with it, those rows by their SEQ cells
// ("Same static address as rows 4, 9"). Empty for a row found through no
// adapter and sharing nothing.
std::string RowToolTip(const DeviceTable& table, std::size_t row);

}  // namespace brindlemoor
