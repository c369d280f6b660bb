#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "presenter/pixel_geometry.h"
#include "table/device_table.h"

namespace brindlemoor {

// Where the cell editor goes: over the cell, one pixel in from the list's
// border, as wide as the column plus two and as tall as the cell plus two.
// `cell` is in the list's client coordinates, `listOrigin` is the list's outer
// top-left corner in the window's client coordinates.
PixelRect CellEditorRect(const PixelRect& cell, int columnWidth, PixelPoint listOrigin);

// Whether the editor opens on a column's cells: every column but the
// sequence number, which the table assigns.
bool IsEditableColumn(int column);

// The editable column a row's editing starts from (F2).
int FirstEditableColumn();

// Which way Tab moves the editor along its row.
enum class CellStep { kNext, kPrevious };

// The editable column beside `column` in the direction of `step`, or none
// past the row's first or last editable cell: the editor stops at the row's
// ends, as a spreadsheet stops at its edge.
std::optional<int> AdjacentEditableColumn(int column, CellStep step);

// One in-place edit of a device-table cell, from the double click to the
// moment the editor closes. Texts given to and taken from the editor are
// UTF-8; the table keeps code page 936 bytes.
class CellEditSession {
 public:
  enum class Commit { kAccepted, kRefused, kNotEditing };

  // A double click on a cell. Editable columns of an existing row open the
  // editor: returns the text to show in it. The sequence column opens nothing.
  std::optional<std::string> Begin(const DeviceTable& table, int row, int column);

  // The editor closed with `typed`: writes it to the cell when the column's
  // rule accepts it; a refused text leaves the cell as it was.
  Commit Finish(DeviceTable& table, std::string_view typed);

  // The editor closed without a commit.
  void Abandon() { editing_ = false; }

  bool IsEditing() const { return editing_; }
  int Row() const { return row_; }
  int Column() const { return column_; }

 private:
  int row_ = -1;
  int column_ = -1;
  bool editing_ = false;
  std::string shown_;     // the text the editor opened with
  std::string original_;  // the cell's bytes at that moment
};

}  // namespace brindlemoor
