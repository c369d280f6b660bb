#include "cli/watch_line.h"

#include <nlohmann/json.hpp>

#include "audit/audit_line.h"
#include "format/json_line.h"
#include "format/row_json.h"
#include "format/table_format.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "table/conflict_keys.h"

namespace brindlemoor::cli {
namespace {

using Json = nlohmann::ordered_json;

Json DeviceJson(const DeviceTable::RowCopy& device) {
  return RowJson(device.cells, device.adapter ? &*device.adapter : nullptr, device.range);
}

std::string_view KeyOf(DeviceField field) {
  switch (field) {
    case DeviceField::kSerialNumber:
      return JsonKeyOf(kColumnSerialNumber);
    case DeviceField::kDhcp:
      return JsonKeyOf(kColumnDhcp);
    case DeviceField::kStaticAddress:
      return JsonKeyOf(kColumnStaticIp);
    case DeviceField::kLiveAddress:
      return JsonKeyOf(kColumnLiveIp);
    case DeviceField::kAdapter:
      return kJsonAdapterKey;
    case DeviceField::kRange:
      break;
  }
  return kJsonRangeKey;
}

}  // namespace

std::string_view EventName(WatchEventKind kind) {
  switch (kind) {
    case WatchEventKind::kAppeared:
      return "appeared";
    case WatchEventKind::kChanged:
      return "changed";
    case WatchEventKind::kGone:
      return "gone";
    case WatchEventKind::kConflictStarted:
      return "conflict_started";
    case WatchEventKind::kConflictEnded:
      return "conflict_ended";
    case WatchEventKind::kScanFailed:
      break;
  }
  return "scan_failed";
}

std::string WatchLine(const WatchEvent& event, std::chrono::system_clock::time_point time) {
  Json line{{"event", EventName(event.kind)}, {"time", UtcTimestamp(time)}};
  switch (event.kind) {
    case WatchEventKind::kAppeared:
    case WatchEventKind::kGone:
      line["device"] = DeviceJson(event.devices.front());
      break;
    case WatchEventKind::kChanged: {
      const Json after = DeviceJson(event.devices.front());
      const Json before = DeviceJson(*event.before);
      Json changes = Json::object();
      for (const DeviceField field : event.changes) {
        const std::string key(KeyOf(field));
        changes[key] = {{"before", before.at(key)}, {"after", after.at(key)}};
      }
      line["device"] = after;
      line["changes"] = std::move(changes);
      break;
    }
    case WatchEventKind::kConflictStarted:
    case WatchEventKind::kConflictEnded: {
      line["kind"] = JsonKeyOf(ColumnOf(event.conflict));
      line["value"] = ShownCell(event.value, OutputFormat::kJson);
      Json devices = Json::array();
      for (const DeviceTable::RowCopy& device : event.devices)
        devices.push_back(DeviceJson(device));
      line["devices"] = std::move(devices);
      break;
    }
    case WatchEventKind::kScanFailed:
      line["reason"] =
          event.failure ? WayFailureWords(*event.failure) : std::string(messages::kFail);
      break;
  }
  return JsonLine(line);
}

}  // namespace brindlemoor::cli
