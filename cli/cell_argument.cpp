/*
 * Converts a typed value from UTF-8 to code page 936, checks it against its column's rule and
 * gives back either the cell text or the words for the refusal.
 */
#include "cli/cell_argument.h"

#include <utility>

#include "table/cell_validation.h"
#include "table/cp936_text.h"
#include "table/device_table.h"

namespace brindlemoor::cli {
namespace {

// Says in words what ValidateCellText demands of the column.
std::string ColumnRule(int column, const std::string& cellText) {
  switch (column) {
    case kColumnSerialNumber:
      // Counts converted bytes, not typed characters: a Chinese character takes two bytes in code
      // page 936, so four of them fill the 8.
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

}  // namespace

CellArgument ReadCellArgument(int column, std::string_view utf8Text) {
  std::optional<std::string> cellText = Utf8ToCp936(utf8Text);
  if (!cellText) return {std::nullopt, "holds a character that code page 936 cannot represent"};
  // Checked after conversion, because the length rule concerns the converted bytes.
  if (!ValidateCellText(column, *cellText)) return {std::nullopt, ColumnRule(column, *cellText)};
  return {std::move(cellText), {}};
}

}  // namespace brindlemoor::cli
