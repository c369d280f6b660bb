#include "watch/network_watch.h"

#include <set>
#include <unordered_map>
#include <utility>

#include "table/conflict_keys.h"
#include "table/mac_key.h"

namespace brindlemoor {
namespace {

using RowCopy = DeviceTable::RowCopy;

// Adapters as the forms show them, by name and address: the system's other
// facts about an adapter (its number, say) may change under a device that
// stays where it was.
bool SameAdapter(const std::optional<NetworkAdapter>& a, const NetworkAdapter* b) {
  if (!a || !b) return !a && !b;
  return a->name == b->name && a->address == b->address && a->prefixLength == b->prefixLength;
}

bool SamePlace(const RowCopy& known, const DeviceTable& table, std::size_t row) {
  return known.cells[kColumnLiveIp] == table.Cell(row, kColumnLiveIp) &&
         SameAdapter(known.adapter, table.AdapterOf(row));
}

std::vector<DeviceField> ChangesBetween(const RowCopy& before, const RowCopy& after) {
  std::vector<DeviceField> changes;
  const auto compare = [&](int column, DeviceField field) {
    if (before.cells[column] != after.cells[column]) changes.push_back(field);
  };
  compare(kColumnSerialNumber, DeviceField::kSerialNumber);
  compare(kColumnDhcp, DeviceField::kDhcp);
  compare(kColumnStaticIp, DeviceField::kStaticAddress);
  compare(kColumnLiveIp, DeviceField::kLiveAddress);
  if (!SameAdapter(before.adapter, after.adapter ? &*after.adapter : nullptr))
    changes.push_back(DeviceField::kAdapter);
  if (before.range != after.range) changes.push_back(DeviceField::kRange);
  return changes;
}

WatchEvent DeviceEvent(WatchEventKind kind, RowCopy device) {
  WatchEvent event;
  event.kind = kind;
  event.devices.push_back(std::move(device));
  return event;
}

}  // namespace

std::vector<std::size_t> NetworkWatch::Pair(const DeviceTable& table) const {
  const std::size_t none = known_.size();
  std::vector<std::size_t> pairs(table.RowCount(), none);
  std::vector<bool> taken(known_.size(), false);
  std::unordered_map<std::string, std::vector<std::size_t>> knownByMac;
  for (std::size_t known = 0; known < known_.size(); ++known)
    knownByMac[MacKey(known_[known].device.cells[kColumnMac])].push_back(known);
  std::unordered_map<std::string, std::vector<std::size_t>> rowsByMac;
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    std::string mac = MacKey(table.Cell(row, kColumnMac));
    const auto known = knownByMac.find(mac);
    rowsByMac[std::move(mac)].push_back(row);
    if (known == knownByMac.end()) continue;
    for (const std::size_t candidate : known->second) {
      if (taken[candidate] || !SamePlace(known_[candidate].device, table, row)) continue;
      pairs[row] = candidate;
      taken[candidate] = true;
      break;
    }
  }
  // One device of a MAC left on either side moved.
  for (const auto& [mac, rows] : rowsByMac) {
    const auto known = knownByMac.find(mac);
    if (known == knownByMac.end()) continue;
    std::vector<std::size_t> rowsLeft;
    for (const std::size_t row : rows)
      if (pairs[row] == none) rowsLeft.push_back(row);
    std::vector<std::size_t> knownLeft;
    for (const std::size_t candidate : known->second)
      if (!taken[candidate]) knownLeft.push_back(candidate);
    if (rowsLeft.size() == 1 && knownLeft.size() == 1) pairs[rowsLeft.front()] = knownLeft.front();
  }
  return pairs;
}

std::vector<NetworkWatch::Conflict> NetworkWatch::ConflictsNow() const {
  ConflictIndex index;
  index.Reserve(known_.size());
  std::vector<ConflictKeys> keys;
  keys.reserve(known_.size());
  for (const KnownDevice& known : known_) {
    const auto& adapter = known.device.adapter;
    keys.push_back(ConflictKeysOf(known.device.cells, adapter ? &*adapter : nullptr));
    index.Append(keys.back());
  }
  std::vector<Conflict> conflicts;
  for (const ConflictKind kind : kConflictKinds) {
    for (std::size_t first = 0; first < known_.size(); ++first) {
      if (!index.InConflict(first, kind)) continue;
      // Told once, with the first device sharing the value.
      if (index.OthersSharing(first, kind, 1).front() < first) continue;
      Conflict conflict{kind, keys[first][static_cast<std::size_t>(kind)], {known_[first].device}};
      for (const std::size_t other : index.OthersSharing(first, kind))
        conflict.devices.push_back(known_[other].device);
      conflicts.push_back(std::move(conflict));
    }
  }
  return conflicts;
}

std::vector<WatchEvent> NetworkWatch::Scanned(const CommandOutcome& scan,
                                              const DeviceTable& table) {
  if (scan.status == CommandStatus::kNetworkUnusable) {
    WatchEvent failed;
    failed.kind = WatchEventKind::kScanFailed;
    failed.failure = scan.facts.networkFailure;
    return {failed};
  }
  std::vector<WatchEvent> events;
  const std::vector<std::size_t> pairs = Pair(table);
  std::vector<bool> seen(known_.size(), false);
  std::vector<KnownDevice> appeared;
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    RowCopy device = table.CopyOfRow(row);
    if (pairs[row] == known_.size()) {
      events.push_back(DeviceEvent(WatchEventKind::kAppeared, device));
      appeared.push_back({std::move(device)});
      continue;
    }
    KnownDevice& known = known_[pairs[row]];
    seen[pairs[row]] = true;
    if (std::vector<DeviceField> changes = ChangesBetween(known.device, device); !changes.empty()) {
      WatchEvent changed = DeviceEvent(WatchEventKind::kChanged, device);
      changed.before = std::move(known.device);
      changed.changes = std::move(changes);
      events.push_back(std::move(changed));
    }
    known.device = std::move(device);
    known.misses = 0;
  }
  std::vector<KnownDevice> stillKnown;
  for (std::size_t known = 0; known < known_.size(); ++known) {
    if (!seen[known] && ++known_[known].misses == 2) {
      events.push_back(DeviceEvent(WatchEventKind::kGone, std::move(known_[known].device)));
    } else {
      stillKnown.push_back(std::move(known_[known]));
    }
  }
  for (KnownDevice& device : appeared) stillKnown.push_back(std::move(device));
  known_ = std::move(stillKnown);

  std::vector<Conflict> conflicts = ConflictsNow();
  using Identity = std::pair<ConflictKind, std::string>;
  std::set<Identity> before;
  for (const Conflict& conflict : conflicts_) before.emplace(conflict.kind, conflict.key);
  std::set<Identity> now;
  for (const Conflict& conflict : conflicts) now.emplace(conflict.kind, conflict.key);
  const auto told = [&events](WatchEventKind kind, const Conflict& conflict) {
    WatchEvent event;
    event.kind = kind;
    event.devices = conflict.devices;
    event.conflict = conflict.kind;
    event.value = conflict.devices.front().cells[ColumnOf(conflict.kind)];
    events.push_back(std::move(event));
  };
  for (const Conflict& conflict : conflicts_)
    if (!now.contains({conflict.kind, conflict.key}))
      told(WatchEventKind::kConflictEnded, conflict);
  for (const Conflict& conflict : conflicts)
    if (!before.contains({conflict.kind, conflict.key}))
      told(WatchEventKind::kConflictStarted, conflict);
  conflicts_ = std::move(conflicts);
  return events;
}

}  // namespace brindlemoor
