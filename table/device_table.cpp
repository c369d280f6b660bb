#include "table/device_table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "table/conflict_keys.h"

namespace brindlemoor {

int DeviceTable::AddDeviceRow(const DeviceRecord& record, std::string_view liveAddress) {
  // Checked before the copies are made, so a repeated reply does not pay for them.
  if (ListsDevice(record.macAddress, liveAddress, nullptr)) return 0;
  return AddDeviceRow(DeviceRecord(record), std::string(liveAddress));
}

int DeviceTable::AddDeviceRow(DeviceRecord&& record, std::string liveAddress,
                              const NetworkAdapter* adapter, std::string_view range) {
  if (ListsDevice(record.macAddress, liveAddress, adapter)) return 0;
  Row row;
  row[kColumnSerialNumber] = std::move(record.serialNumber);
  row[kColumnDhcp] = std::to_string(record.dhcpMode);
  row[kColumnStaticIp] = std::move(record.staticIp);
  row[kColumnLiveIp] = std::move(liveAddress);
  row[kColumnMac] = std::move(record.macAddress);
  AppendRow(std::move(row), adapter, range);
  return 1;
}

int DeviceTable::AddRowCopy(Row cells, const NetworkAdapter* adapter, std::string_view range) {
  if (ListsDevice(cells[kColumnMac], cells[kColumnLiveIp], adapter)) return 0;
  AppendRow(std::move(cells), adapter, range);
  return 1;
}

void DeviceTable::Reserve(std::size_t rows) {
  rows_.reserve(rows);
  rowAdapters_.reserve(rows);
  rowRanges_.reserve(rows);
  identities_.Reserve(rows);
  conflicts_.Reserve(rows);
}

void DeviceTable::AppendRow(Row&& row, const NetworkAdapter* adapter, std::string_view range) {
  std::uint16_t adapterPosition = kNoAdapter;
  if (adapter) {
    const auto known = std::find(adapters_.begin(), adapters_.end(), *adapter);
    adapterPosition = static_cast<std::uint16_t>(known - adapters_.begin());
    if (known == adapters_.end()) {
      if (adapters_.size() == kNoAdapter) throw std::length_error("too many adapters");
      adapters_.push_back(*adapter);
    }
  }
  auto knownRange = std::find(ranges_.begin(), ranges_.end(), range);
  if (knownRange == ranges_.end()) {
    if (ranges_.size() > 0xFFFF) throw std::length_error("too many ranges");
    knownRange = ranges_.insert(ranges_.end(), std::string(range));
  }
  row[kColumnSequence] = std::to_string(rows_.size() + 1);
  rows_.push_back(std::move(row));
  rowAdapters_.push_back(adapterPosition);
  rowRanges_.push_back(static_cast<std::uint16_t>(knownRange - ranges_.begin()));
  identities_.Append(rows_.back()[kColumnMac], rows_.back()[kColumnLiveIp], adapter);
  if (indexesConflicts_) {
    conflicts_.Append(ConflictKeysOf(rows_.back(), AdapterOf(rows_.size() - 1)));
  }
  if (openBatches_ == 0) AnnounceAppendedRows();
}

void DeviceTable::Clear() {
  rows_.clear();
  rowAdapters_.clear();
  adapters_.clear();
  rowRanges_.clear();
  ranges_.resize(1);
  identities_.Clear();
  conflicts_.Clear();
  announcedRows_ = 0;
  if (observer_) observer_->OnCleared();
}

void DeviceTable::SetCell(std::size_t row, int column, std::string text) {
  Row& cells = rows_.at(row);
  // A bad row or column throws by this point, before any index has changed.
  cells.at(column) = std::move(text);
  if (column == kColumnMac || column == kColumnLiveIp) {
    identities_.Update(row, cells[kColumnMac], cells[kColumnLiveIp]);
  }
  // SEQ holds no value of the conflict index.
  if (indexesConflicts_ && column != kColumnSequence) {
    conflicts_.Update(row, ConflictKeysOf(rows_[row], AdapterOf(row)));
  }
  // A row not yet announced needs no notice: its current cells can be read once OnRowsAppended
  // names it.
  if (observer_ && row < announcedRows_) observer_->OnCellChanged(row, column);
  AnnounceConflictChanges(announcedRows_);
}

const NetworkAdapter* DeviceTable::AdapterOf(std::size_t row) const {
  const std::uint16_t position = rowAdapters_.at(row);
  return position == kNoAdapter ? nullptr : &adapters_[position];
}

std::string_view DeviceTable::RangeOf(std::size_t row) const { return ranges_[rowRanges_.at(row)]; }

DeviceTable::RowCopy DeviceTable::CopyOfRow(std::size_t row) const {
  const NetworkAdapter* adapter = AdapterOf(row);
  return {RowAt(row), adapter ? std::optional(*adapter) : std::nullopt, std::string(RangeOf(row))};
}

std::bitset<kDeviceColumnCount> DeviceTable::ConflictingCells(std::size_t row) const {
  std::bitset<kDeviceColumnCount> cells;
  for (const ConflictKind kind : kConflictKinds) {
    // Only the four columns ColumnOf can return are ever set. The index must hold the row, or
    // InConflict throws.
    if (conflicts_.InConflict(row, kind)) cells.set(static_cast<std::size_t>(ColumnOf(kind)));
  }
  return cells;
}

RowSettings DeviceTable::ReadRow(std::size_t row) const {
  const Row& cells = rows_.at(row);
  RowSettings settings;
  settings.record.serialNumber = cells[kColumnSerialNumber];
  settings.record.dhcpMode = DhcpModeOf(cells[kColumnDhcp]);
  settings.record.staticIp = cells[kColumnStaticIp];
  settings.record.macAddress = cells[kColumnMac];
  settings.target = cells[kColumnLiveIp];
  // A device asked through a range is behind a router: the routes lead to it.
  if (const NetworkAdapter* adapter = AdapterOf(row); adapter && RangeOf(row).empty())
    settings.adapter = *adapter;
  return settings;
}

void DeviceTable::AnnounceAppendedRows() {
  const std::size_t first = announcedRows_;
  // Set before the observer is called, so that a SetCell made from inside the callback already
  // treats these rows as announced.
  announcedRows_ = rows_.size();
  if (observer_ && announcedRows_ > first) observer_->OnRowsAppended(first, announcedRows_ - first);
  // With 10 rows shown and 3 appended, noted rows 4 and 11 are cut to row 4; row 11 has just been
  // announced as new.
  AnnounceConflictChanges(first);
}

void DeviceTable::AnnounceConflictChanges(std::size_t shownRows) {
  // Taken even without an observer, so that the noted rows do not pile up. They come sorted, as
  // lower_bound requires.
  std::vector<std::size_t> rows = conflicts_.TakeRemarkedRows();
  rows.erase(std::lower_bound(rows.begin(), rows.end(), shownRows), rows.end());
  if (observer_ && !rows.empty()) observer_->OnConflictsChanged(rows);
}

}  // namespace brindlemoor
