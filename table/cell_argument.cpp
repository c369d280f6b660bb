#include "table/cell_argument.h"

#include <utility>

#include "table/cell_validation.h"
#include "table/device_table.h"
#include "text/cp936_text.h"
#include "text/hex_bytes.h"

namespace brindlemoor {
namespace {

// Says in words what ValidateCellText demands of the column.
std::string ColumnRule(int column, const std::string& cellText) {
  switch (column) {
    case kColumnSerialNumber:
      if (cellText.size() == 8) return "must not hold a NUL byte";
      return "must be 8 bytes in code page 936, not " + std::to_string(cellText.size());
    case kColumnDhcp:
      return "must be 0 or 1";
    case kColumnStaticIp:
      return "is not an IPv4 address";
    case kColumnMac:
      return "must be six two-digit hexadecimal numbers joined by colons, like 00:1A:2B:3C:4D:5E";
    default:
      return "is not accepted";
  }
}

// The cell text, when the column accepts it.
CellArgument Validated(int column, std::string cellText) {
  if (!ValidateCellText(column, cellText)) return {std::nullopt, ColumnRule(column, cellText)};
  return {std::move(cellText), {}};
}

}  // namespace

CellArgument ReadCellArgument(int column, std::string_view utf8Text) {
  std::optional<std::string> cellText = Utf8ToCp936(utf8Text);
  if (!cellText) return {std::nullopt, "holds a character that code page 936 cannot represent"};
  return Validated(column, std::move(*cellText));
}

CellArgument ReadHexCellArgument(int column, std::string_view hex) {
  std::optional<std::string> cellText = FromHex(hex);
  if (!cellText) return {std::nullopt, "must be pairs of hexadecimal digits, one pair per byte"};
  return Validated(column, std::move(*cellText));
}

}  // namespace brindlemoor
