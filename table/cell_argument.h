#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/cell_validation.h"

namespace brindlemoor {

// A value typed on the command line for a column of the device table: its
// code page 936 text when the column accepts it, else why it is refused.
// Exactly one of the two is there.
struct CellArgument {
  std::optional<std::string> cellText;
  std::optional<CellRefusal> refusal;
};

// Applies the same rules a cell editor applies to a typed text.
CellArgument ReadCellArgument(int column, std::string_view utf8Text);

// The same for a cell typed as the hexadecimal digits of its code page 936
// bytes, so that bytes no character stands for can be given exactly.
CellArgument ReadHexCellArgument(int column, std::string_view hex);

}  // namespace brindlemoor
