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

// What a row's tooltip tells: the adapter its device was found through,
// described as "name (address/prefix)", and the address range it was asked
// through, if any; then each value other rows share with it, in the order of
// kConflictKinds.
struct RowToolTipFacts {
  std::optional<std::string> adapter;
  std::optional<std::string> range;
  std::vector<SharedValue> shared;
};

RowToolTipFacts RowToolTipFactsOf(const DeviceTable& table, std::size_t row);

}  // namespace brindlemoor
