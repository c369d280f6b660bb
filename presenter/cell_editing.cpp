/*
 * Places the in-place editor, picks the columns it may open on and carries one edit from Begin to
 * Finish. Begin keeps both the cell's bytes and the text shown for them, and Finish uses the pair
 * to tell an untouched text from a new one before it writes to the table.
 */
#include "presenter/cell_editing.h"

#include "table/cell_validation.h"
#include "text/cp936_text.h"

namespace brindlemoor {

PixelRect CellEditorRect(const PixelRect& cell, int columnWidth, PixelPoint listOrigin) {
  // A cell at 10, 20 in a list at 5, 7 puts the editor at 16, 28; a column 80 wide makes it 82
  // wide.
  return {cell.left + listOrigin.x + 1, cell.top + listOrigin.y + 1, columnWidth + 2,
          cell.height + 2};
}

bool IsEditableColumn(int column) {
  return column >= 0 && column < kDeviceColumnCount && column != kColumnSequence;
}

int FirstEditableColumn() {
  int column = 0;
  while (!IsEditableColumn(column)) ++column;
  return column;
}

std::optional<int> AdjacentEditableColumn(int column, CellStep step) {
  const int by = step == CellStep::kNext ? 1 : -1;
  for (int next = column + by; next >= 0 && next < kDeviceColumnCount; next += by) {
    if (IsEditableColumn(next)) return next;
  }
  return std::nullopt;
}

std::optional<std::string> CellEditSession::Begin(const DeviceTable& table, int row, int column) {
  editing_ = false;
  if (row < 0 || static_cast<std::size_t>(row) >= table.RowCount() || column < 0 ||
      column >= kDeviceColumnCount) {
    return std::nullopt;
  }
  row_ = row;
  column_ = column;
  if (!IsEditableColumn(column)) return std::nullopt;
  original_ = table.Cell(row, column);
  shown_ = Cp936ToUtf8(original_);
  editing_ = true;
  return shown_;
}

CellEditSession::Commit CellEditSession::Finish(DeviceTable& table, std::string_view typed) {
  if (!editing_) return Commit::kNotEditing;
  // The session ends whatever the result, so a second Finish reports kNotEditing.
  editing_ = false;
  // An untouched text stands for the cell's own bytes, also those that have
  // no Unicode form to show.
  // The row may have gone with the table's contents meanwhile.
  if (static_cast<std::size_t>(row_) >= table.RowCount()) return Commit::kNotEditing;
  std::optional<std::string> bytes =
      typed == shown_ ? std::optional(original_) : Utf8ToCp936(typed);
  // The column's rule also judges untouched bytes, so a cell that already breaks it is refused
  // even when nothing was typed.
  if (!bytes || !ValidateCellText(column_, *bytes)) return Commit::kRefused;
  table.SetCell(row_, column_, std::move(*bytes));
  return Commit::kAccepted;
}

}  // namespace brindlemoor
