/*
 * Serves a device table to Qt's views and turns the table's change notices into model signals.
 * Reads go straight to the table but stop at shownRows_, the row count last announced. The
 * observer methods either change that count between Qt's begin and end calls or emit dataChanged
 * for the cells affected.
 */
#include "qt/device_table_model.h"

#include <QColor>

#include "qt/qt_text.h"
#include "res/conflict_tint.h"
#include "res/row_words.h"
#include "text/cp936_text.h"

namespace brindlemoor::qt {
// Rows already in the table count as shown from the start, since no notice will come for them.
DeviceTableModel::DeviceTableModel(DeviceTable& table, int language, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      columns_(DeviceColumnsFor(language)),
      shownRows_(static_cast<int>(table.RowCount())) {
  table_.SetObserver(this);
}

DeviceTableModel::~DeviceTableModel() { table_.SetObserver(nullptr); }

// A valid parent is a cell, and cells in a flat table have no children.
int DeviceTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shownRows_;
}

int DeviceTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const {
  // The table may already hold rows not yet announced; these answer with nothing until
  // OnRowsAppended has run.
  if (!index.isValid() || index.row() >= shownRows_ || index.column() >= columnCount()) return {};
  if (role == Qt::DisplayRole) {
    return FromUtf8(
        Cp936ToUtf8(table_.Cell(static_cast<std::size_t>(index.row()), index.column())));
  }
  if (role == Qt::ToolTipRole) {
    const std::string tip = RowToolTip(table_, static_cast<std::size_t>(index.row()));
    // An invalid QVariant, unlike an empty string, tells the view that there is no tip at all.
    return tip.empty() ? QVariant() : QVariant(FromUtf8(tip));
  }
  if (role == Qt::BackgroundRole) {
    // Left unset elsewhere, so that the style's own background shows; a
    // selected cell shows the selection over the tint.
    if (!table_.ConflictingCells(static_cast<std::size_t>(index.row()))
             .test(static_cast<std::size_t>(index.column()))) {
      return {};
    }
    return QColor(res::kConflictTint.red, res::kConflictTint.green, res::kConflictTint.blue);
  }
  if (role == Qt::TextAlignmentRole) {
    const bool centred =
        columns_[static_cast<std::size_t>(index.column())].alignment == ColumnAlignment::kCenter;
    return QVariant::fromValue(Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft));
  }
  return {};
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const ColumnDefinition& column = columns_[static_cast<std::size_t>(section)];
  if (role == Qt::DisplayRole) return FromUtf8(column.heading);
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(
        Qt::AlignVCenter |
        (column.alignment == ColumnAlignment::kCenter ? Qt::AlignHCenter : Qt::AlignLeft));
  }
  return {};
}

// Qt's range includes its last row: first 5 and count 3 announce rows 5 to 7 and leave shownRows_
// at 8. The count must be at least 1, as the range cannot be empty.
void DeviceTableModel::OnRowsAppended(std::size_t first, std::size_t count) {
  beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
  shownRows_ = static_cast<int>(first + count);
  endInsertRows();
}

void DeviceTableModel::OnCleared() {
  beginResetModel();
  shownRows_ = 0;
  endResetModel();
}

void DeviceTableModel::OnCellChanged(std::size_t row, int column) {
  // The columns depend on the language, so a change in one that is not shown needs no signal.
  if (column >= columnCount()) return;
  const QModelIndex changed = index(static_cast<int>(row), column);
  // Only the text is announced here; tint and tool tip follow through OnConflictsChanged.
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

// Rows 2, 3, 4 and 7 give two signals, one for 2 to 4 and one for 7. Rows out of ascending order
// are still all announced, only in more signals.
void DeviceTableModel::OnConflictsChanged(std::span<const std::size_t> rows) {
  if (columnCount() == 0) return;
  // One signal for each run of consecutive rows.
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t end = i + 1;
    while (end < rows.size() && rows[end] == rows[end - 1] + 1) ++end;
    emit dataChanged(index(static_cast<int>(rows[i]), 0),
                     index(static_cast<int>(rows[end - 1]), columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole});
    i = end;
  }
}

}  // namespace brindlemoor::qt
