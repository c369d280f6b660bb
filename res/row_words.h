#pragma once

#include <cstddef>
#include <string>

#include "format/table_format.h"
#include "presenter/row_tool_tip.h"
#include "table/device_table.h"

namespace brindlemoor {

// What a row's tooltip says (RowToolTipFactsOf), one line each, separated by
// '\n' ("Same static address as rows 4, 9"). Empty for a row found through
// no adapter and sharing nothing.
std::string RowToolTipWords(const RowToolTipFacts& facts);
std::string RowToolTip(const DeviceTable& table, std::size_t row);

// The command line's line after the count of devices: how many values rows
// share, in all and of each kind ("3 conflicts (SN 1, MAC 2)"); empty when
// none.
std::string ConflictSummary(const ConflictTally& tally);

}  // namespace brindlemoor
