/*
 * Turns a command-line argument into cell bytes, or into the reason it cannot be one. The text is
 * first decoded, from UTF-8 or from hexadecimal digits, and a failure there is reported before the
 * column is looked at. Both routes then meet in Validated, so the same bytes get the same answer
 * however they were typed.
 */
#include "table/cell_argument.h"

#include <utility>

#include "text/cp936_text.h"
#include "text/hex_bytes.h"

namespace brindlemoor {
namespace {

// The cell text, when the column accepts it.
CellArgument Validated(int column, std::string cellText) {
  if (const auto refusal = CellTextRefusal(column, cellText)) return {std::nullopt, refusal};
  return {std::move(cellText), std::nullopt};
}

}  // namespace

CellArgument ReadCellArgument(int column, std::string_view utf8Text) {
  std::optional<std::string> cellText = Utf8ToCp936(utf8Text);
  if (!cellText) return {std::nullopt, CellRefusal{CellRefusalReason::kNotCodePage936}};
  return Validated(column, std::move(*cellText));
}

CellArgument ReadHexCellArgument(int column, std::string_view hex) {
  std::optional<std::string> cellText = FromHex(hex);
  if (!cellText) return {std::nullopt, CellRefusal{CellRefusalReason::kNotHexPairs}};
  return Validated(column, std::move(*cellText));
}

}  // namespace brindlemoor
