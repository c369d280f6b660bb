#pragma once

#include "network/network_adapters.h"
#include "table/conflict_index.h"
#include "table/device_table.h"

namespace brindlemoor {

// What a row holds for each kind of conflict: its serial number, its MAC, its
// live address and, while its DHCP cell reads as off, its static address. An
// address is compared by the address its text spells ("10.1" is 10.0.0.1, as
// a device reads it), and only with rows found through an adapter on the same
// network: separate networks may well use the same addresses. A MAC compares
// across the whole table by MacKey, as a plan's MAC picks its device: rows a
// plan cannot tell apart are the ones in conflict, whatever the case of their
// hex digits. Serial numbers compare byte for byte; an empty cell holds
// nothing. `adapter` is the one the row was found through, if any.
ConflictKeys ConflictKeysOf(const DeviceTable::Row& row, const NetworkAdapter* adapter);

// The column holding each kind's value.
int ColumnOf(ConflictKind kind);

}  // namespace brindlemoor
