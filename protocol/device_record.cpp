/*
 * Converts a device record to and from its fixed 52-byte wire form. Encoding and decoding walk the
 * same table of text fields, so one entry settles where a text lies for both directions; the DHCP
 * mode is handled apart, as a little-endian integer.
 */
#include "protocol/device_record.h"

#include <algorithm>
#include <cstring>

#include "protocol/byte_order.h"

namespace brindlemoor {
namespace {

struct TextField {
  const RecordField& layout;
  std::string DeviceRecord::*member;
};

// Wire order of the text fields.
constexpr TextField kTextFields[] = {
    {kStaticIpField, &DeviceRecord::staticIp},
    {kSerialNumberField, &DeviceRecord::serialNumber},
    {kMacAddressField, &DeviceRecord::macAddress},
};

std::string ReadText(std::span<const std::uint8_t, kDeviceRecordSize> bytes,
                     const RecordField& field) {
  const auto* begin = bytes.data() + field.offset;
  const auto* end = std::find(begin, begin + field.width, std::uint8_t{0});
  return std::string(begin, end);
}

}  // namespace

std::string DescribeOverflow(const FieldOverflow& overflow) {
  return std::string(overflow.field) + " is " + std::to_string(overflow.length) +
         " bytes long; at most " + std::to_string(overflow.maxLength) + " fit";
}

std::variant<RecordBytes, FieldOverflow> EncodeDeviceRecord(const DeviceRecord& record) {
  // Zeroed at the start, so the copies below need to write neither the terminating NUL nor the
  // padding after it.
  RecordBytes bytes{};
  StoreU32LE(bytes.data() + kDhcpModeField.offset, record.dhcpMode);
  for (const auto& field : kTextFields) {
    const std::string& text = record.*field.member;
    const std::size_t maxLength = field.layout.width - 1;  // room for the NUL
    if (text.size() > maxLength) return FieldOverflow{field.layout.name, text.size(), maxLength};
    std::memcpy(bytes.data() + field.layout.offset, text.data(), text.size());
  }
  return bytes;
}

DeviceRecord DecodeDeviceRecord(std::span<const std::uint8_t, kDeviceRecordSize> bytes) {
  DeviceRecord record;
  record.dhcpMode = LoadU32LE(bytes.data() + kDhcpModeField.offset);
  for (const auto& field : kTextFields) record.*field.member = ReadText(bytes, field.layout);
  return record;
}

}  // namespace brindlemoor
