#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "network/network_adapters.h"
#include "protocol/device_record.h"
#include "table/cell_validation.h"
#include "table/conflict_index.h"
#include "table/device_identities.h"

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

// Told about every change after it happened, so that a view can follow the
// table without a copy of its own. Rows added inside an AppendBatch are told
// in one call when the batch closes.
class DeviceTableObserver {
 public:
  virtual ~DeviceTableObserver() = default;
  virtual void OnRowsAppended(std::size_t first, std::size_t count) = 0;
  virtual void OnCleared() = 0;
  virtual void OnCellChanged(std::size_t row, int column) = 0;
  // Rows already told of whose cells in conflict may have changed, because a
  // row joined or left a group sharing a value; ascending. Told after the
  // news of the edit or the appended rows that caused it.
  virtual void OnConflictsChanged(std::span<const std::size_t> /*rows*/) {}
};

// What a row sends: the settings record, the address it goes to and the
// adapter it goes out of: none for a row not found through one, and none for
// a row found through an address range, whose device the routes lead to.
struct RowSettings {
  DeviceRecord record;
  std::string target;
  std::optional<NetworkAdapter> adapter;
};

// The store of devices: rows of six text cells, in the order they were added.
// Cells hold code page 936 bytes exactly as received or typed.
class DeviceTable {
 public:
  using Row = std::array<std::string, kDeviceColumnCount>;

  // Whether the table keeps its conflict index. A table nobody asks about
  // conflicts (a command's own, whose rows a window shows in its table)
  // spares its receive path that work; Conflicts() and ConflictingCells()
  // of such a table must not be asked.
  enum class ConflictIndexing { kKept, kNone };

  explicit DeviceTable(ConflictIndexing indexing = ConflictIndexing::kKept)
      : indexesConflicts_(indexing == ConflictIndexing::kKept) {}
  DeviceTable(const DeviceTable&) = delete;
  DeviceTable& operator=(const DeviceTable&) = delete;

  // Appends a numbered row unless a row already stands for the device: the
  // record's MAC text answering from the same address on an overlapping
  // network, by the rule of table/device_identities.h. Returns 1 when a row
  // was added, else 0.
  int AddDeviceRow(const DeviceRecord& record, std::string_view liveAddress);
  // The same for a record decoded for this row, which gives its texts up to
  // it, with the adapter its reply came in through and, for a device asked
  // by unicast, the address range it was asked through, as the user wrote it
  // (empty for none).
  int AddDeviceRow(DeviceRecord&& record, std::string liveAddress,
                   const NetworkAdapter* adapter = nullptr, std::string_view range = {});

  // Appends another table's row, numbered anew, unless a row already stands
  // for its device. Returns 1 when a row was added, else 0.
  int AddRowCopy(Row cells, const NetworkAdapter* adapter, std::string_view range = {});

  // A row with the adapter and range it was found through, kept apart from
  // the table: for another table, or beyond the table's next Clear().
  struct RowCopy {
    Row cells;
    std::optional<NetworkAdapter> adapter;  // none for a row found through none
    std::string range;                      // empty for none
  };
  RowCopy CopyOfRow(std::size_t row) const;

  // Makes room for `rows` rows at once, so that appending up to that many
  // never stops to move the table's storage: for tens of thousands of rows
  // that takes long enough to stall a window. Clear() keeps the room.
  void Reserve(std::size_t rows);

  void Clear();
  std::size_t RowCount() const { return rows_.size(); }
  const Row& RowAt(std::size_t row) const { return rows_.at(row); }
  const std::string& Cell(std::size_t row, int column) const { return rows_.at(row).at(column); }
  // The adapter the row's device was found through; none for a row not
  // found through one.
  const NetworkAdapter* AdapterOf(std::size_t row) const;
  // The address range the row's device was asked through; empty for a row
  // found by broadcast.
  std::string_view RangeOf(std::size_t row) const;
  void SetCell(std::size_t row, int column, std::string text);

  // True when some row stands for the device answering with this MAC text
  // from this address through this adapter, as its cells show right now.
  bool ListsDevice(std::string_view mac, std::string_view liveAddress,
                   const NetworkAdapter* adapter) const {
    return identities_.Lists(mac, liveAddress, adapter);
  }
  // That row, if there is one.
  std::optional<std::size_t> RowOfDevice(std::string_view mac, std::string_view liveAddress,
                                         const NetworkAdapter* adapter) const {
    return identities_.Find(mac, liveAddress, adapter);
  }

  // Rows sharing a static address, a live address, a serial number or a
  // MAC, by the rule of table/conflict_keys.h.
  const ConflictIndex& Conflicts() const { return conflicts_; }
  // The row's cells whose value another row shares.
  std::bitset<kDeviceColumnCount> ConflictingCells(std::size_t row) const;

  // Columns 1 to 5 read back in the order 1, 2, 3, 4, 5.
  RowSettings ReadRow(std::size_t row) const;
  // DHCP is on only for a cell holding exactly kDhcpOn.
  static std::uint32_t DhcpModeOf(std::string_view dhcpCell) { return dhcpCell == kDhcpOn ? 1 : 0; }

  void SetObserver(DeviceTableObserver* observer) { observer_ = observer; }

  // Holds back the observer's news of appended rows until it closes, so that
  // a burst of replies updates a view once.
  class AppendBatch {
   public:
    explicit AppendBatch(DeviceTable& table) : table_(table) { ++table_.openBatches_; }
    ~AppendBatch() {
      if (--table_.openBatches_ == 0) table_.AnnounceAppendedRows();
    }
    AppendBatch(const AppendBatch&) = delete;
    AppendBatch& operator=(const AppendBatch&) = delete;

   private:
    DeviceTable& table_;
  };

 private:
  // Appends `row` with its adapter and range, numbering it; its device is
  // not listed yet.
  void AppendRow(Row&& row, const NetworkAdapter* adapter, std::string_view range);

  std::vector<Row> rows_;
  // Few adapters serve many rows: each row keeps the position of its own.
  static constexpr std::uint16_t kNoAdapter = 0xFFFF;
  std::vector<NetworkAdapter> adapters_;
  std::vector<std::uint16_t> rowAdapters_;
  // Few ranges serve many rows too; position 0 stands for none.
  std::vector<std::string> ranges_{""};
  std::vector<std::uint16_t> rowRanges_;
  // The device of each row; follows every edit of columns 4 and 5.
  DeviceIdentities identities_;
  bool indexesConflicts_;
  ConflictIndex conflicts_;
  void AnnounceAppendedRows();
  // Tells the observer of the rows below `shownRows` whose conflicts changed.
  void AnnounceConflictChanges(std::size_t shownRows);

  DeviceTableObserver* observer_ = nullptr;
  int openBatches_ = 0;
  std::size_t announcedRows_ = 0;  // rows the observer has been told of
};

}  // namespace brindlemoor
