#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exchange/way_failure.h"
#include "table/conflict_index.h"
#include "table/device_table.h"

namespace brindlemoor {

enum class WatchEventKind {
  kAppeared,         // a device no earlier scan showed, or one back after it was gone
  kChanged,          // a device shows other values than at the scan before
  kGone,             // a device missing from two scans in a row
  kConflictStarted,  // devices have come to share a value
  kConflictEnded,    // devices that shared a value no longer do
  kScanFailed,       // a scan could not use the network
};

// What a device shows that may change while it stays the same device.
enum class DeviceField { kSerialNumber, kDhcp, kStaticAddress, kLiveAddress, kAdapter, kRange };

// One thing a watch of the network saw happen.
struct WatchEvent {
  WatchEventKind kind = WatchEventKind::kAppeared;
  // The device as the scan showed it (kAppeared, kChanged) or as it was last
  // seen (kGone); for a conflict, the devices sharing the value, in the order
  // the watch first saw them.
  std::vector<DeviceTable::RowCopy> devices;
  // kChanged: the device as the scan before showed it, and the fields that
  // differ, in the order of DeviceField.
  std::optional<DeviceTable::RowCopy> before;
  std::vector<DeviceField> changes;
  // A conflict's kind of value, and the value as the first device's cell
  // holds it.
  ConflictKind conflict = ConflictKind::kStaticAddress;
  std::string value;
  // kScanFailed: why.
  std::optional<WayFailure> failure;
};

}  // namespace brindlemoor
