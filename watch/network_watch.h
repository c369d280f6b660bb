#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exchange/command_outcome.h"
#include "table/conflict_index.h"
#include "table/device_table.h"
#include "watch/watch_event.h"

namespace brindlemoor {

// Watches the network scan after scan, and tells what changed between them.
//
// A device is known by its MAC, compared by MacKey. Where rows or known
// devices share a MAC key, they are paired where the live address and the
// adapter agree; of those left, one row and one known device of a MAC key
// are the same device that moved. A device missing from one scan is still
// known with the values it showed; missing from two in a row it is gone,
// told once and forgotten, so that it appears anew when it comes back.
// Conflicts (table/conflict_keys.h) are those among the devices known after
// each scan, a value shared by two or more of them; each is known by its
// kind and value, so that a device joining or leaving one that goes on is
// no event.
class NetworkWatch {
 public:
  // What the scan that filled `table`, ending with `scan`, showed since the
  // scan before: devices first, in the table's order, then the devices gone,
  // the conflicts ended and the conflicts started. A scan that could not use
  // the network changes nothing and is told as kScanFailed; one cut short
  // must not be given, since its missing devices would pass for gone.
  std::vector<WatchEvent> Scanned(const CommandOutcome& scan, const DeviceTable& table);

 private:
  struct KnownDevice {
    DeviceTable::RowCopy device;
    int misses = 0;  // scans in a row that did not show it
  };
  struct Conflict {
    ConflictKind kind;
    std::string key;  // the value by the conflict rule's key
    std::vector<DeviceTable::RowCopy> devices;
  };

  // The devices of `table` paired with those known: for each row, its
  // position in known_, or known_.size() for a device not known.
  std::vector<std::size_t> Pair(const DeviceTable& table) const;
  // The conflicts among the devices known now, by kind, then by the first
  // device's position.
  std::vector<Conflict> ConflictsNow() const;

  std::vector<KnownDevice> known_;  // in the order they were first seen
  std::vector<Conflict> conflicts_;
};

}  // namespace brindlemoor
