#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/device_record.h"

namespace brindlemoor {

enum DeviceColumn : int {
  kColumnSequence = 0,
  kColumnSerialNumber = 1,
  kColumnDhcp = 2,
  kColumnStaticIp = 3,
  kColumnMac = 4,
  kColumnLiveIp = 5,
};
inline constexpr int kDeviceColumnCount = 6;

// Told about every change, so that a view can follow the table without a copy
// of its own. The "About" calls come before the change, the others after.
class DeviceTableObserver {
 public:
  virtual ~DeviceTableObserver() = default;
  virtual void OnAboutToAppendRows(std::size_t first, std::size_t count) = 0;
  virtual void OnRowsAppended() = 0;
  virtual void OnAboutToClear() = 0;
  virtual void OnCleared() = 0;
  virtual void OnCellChanged(std::size_t row, int column) = 0;
};

// What a row sends: the settings record and the address it goes to.
struct RowSettings {
  DeviceRecord record;
  std::string target;
};

// The store of devices: rows of six text cells, in the order they were added.
// Cells hold code page 936 bytes exactly as received or typed.
class DeviceTable {
 public:
  using Row = std::array<std::string, kDeviceColumnCount>;

  DeviceTable() = default;
  DeviceTable(const DeviceTable&) = delete;
  DeviceTable& operator=(const DeviceTable&) = delete;

  // Appends a numbered row unless a row already shows the record's MAC text
  // (compared byte for byte). Returns 1 when a row was added, else 0.
  int AddDeviceRow(const DeviceRecord& record, std::string_view liveAddress);

  void Clear();
  std::size_t RowCount() const { return rows_.size(); }
  const Row& RowAt(std::size_t row) const { return rows_.at(row); }
  const std::string& Cell(std::size_t row, int column) const { return rows_.at(row).at(column); }
  void SetCell(std::size_t row, int column, std::string text);

  // True when some row shows this MAC text right now.
  bool HasMac(std::string_view mac) const;

  // Columns 1 to 5 read back in the order 1, 2, 3, 4, 5; DHCP is 1 only for
  // a cell holding exactly "1".
  RowSettings ReadRow(std::size_t row) const;

  void SetObserver(DeviceTableObserver* observer) { observer_ = observer; }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  void IndexMac(const std::string& mac);
  void UnindexMac(const std::string& mac);

  std::vector<Row> rows_;
  // How many rows show each MAC text; follows every edit of column 4.
  std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>> macCounts_;
  DeviceTableObserver* observer_ = nullptr;
};

}  // namespace brindlemoor
