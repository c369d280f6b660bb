#pragma once

#include <QAbstractTableModel>
#include <span>

#include "table/device_columns.h"
#include "table/device_table.h"

namespace brindlemoor::qt {

// Shows a DeviceTable to Qt's views without a copy: every cell is read from
// the table when it is drawn, and the table's observer keeps views in step,
// once for each batch of appended rows. Cells whose value another row shares
// are tinted.
class DeviceTableModel : public QAbstractTableModel, private DeviceTableObserver {
 public:
  DeviceTableModel(DeviceTable& table, int language, QObject* parent = nullptr);
  ~DeviceTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  std::span<const ColumnDefinition> Columns() const { return columns_; }

 private:
  void OnRowsAppended(std::size_t first, std::size_t count) override;
  void OnCleared() override;
  void OnCellChanged(std::size_t row, int column) override;
  void OnConflictsChanged(std::span<const std::size_t> rows) override;

  DeviceTable& table_;
  std::span<const ColumnDefinition> columns_;
  // The rows the views know of: the table grows first and is announced after.
  int shownRows_ = 0;
};

}  // namespace brindlemoor::qt
