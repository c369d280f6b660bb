#include "format/row_json.h"

#include "format/device_text_json.h"
#include "format/table_format.h"

namespace brindlemoor {
namespace {

// The texts a device sends, whose exact bytes JSON carries in hex as well:
// decoding shows bytes code page 936 does not define as U+FFFD.
bool HasHexKey(int column) {
  return column == kColumnSerialNumber || column == kColumnStaticIp || column == kColumnMac;
}

}  // namespace

nlohmann::ordered_json RowJson(const DeviceTable::Row& cells, const NetworkAdapter* adapter,
                               std::string_view range) {
  // Ordered, so that the keys come in the order of the columns.
  nlohmann::ordered_json device = nlohmann::ordered_json::object();
  for (int column = kColumnSerialNumber; column < kDeviceColumnCount; ++column) {
    const std::string_view key = JsonKeyOf(column);
    if (HasHexKey(column)) {
      PutDeviceText(device, key, cells[column]);
    } else {
      device[std::string(key)] = ShownCell(cells[column], OutputFormat::kJson);
    }
  }
  device[std::string(kJsonAdapterKey)] =
      adapter ? nlohmann::ordered_json{{"name", adapter->name},
                                       {"address", AdapterAddressText(*adapter)}}
              : nlohmann::ordered_json();
  device[std::string(kJsonRangeKey)] =
      range.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(range);
  return device;
}

}  // namespace brindlemoor
