#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "table/device_table.h"

namespace brindlemoor {

// A value other rows share with a row: its kind, and those rows by their SEQ
// cells (UTF-8), the first few of them, with how many more there are.
struct SharedValue {
  ConflictKind kind;
  std::vector<std::string> rowNumbers;
  std::size_t more = 0;
};

// What a row's tooltip tells: the adapter its device was found through
// (which Set and Reboot go out of), described as "name (address/prefix)";
// then each value other rows share with it, in the order of kConflictKinds.
struct RowToolTipFacts {
  std::optional<std::string> adapter;
  std::vector<SharedValue> shared;
};

RowToolTipFacts RowToolTipFactsOf(const DeviceTable& table, std::size_t row);

}  // namespace brindlemoor
