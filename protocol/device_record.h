#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace brindlemoor {

// A device's network settings. Texts are the bytes of code page 936 exactly
// as they travel; nothing converts them.
struct DeviceRecord {
  std::uint32_t dhcpMode = 0;
  std::string staticIp;
  std::string serialNumber;
  std::string macAddress;

  friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

inline constexpr std::size_t kDeviceRecordSize = 52;

// Field layout inside the record: offset and width in bytes.
struct RecordField {
  std::string_view name;
  std::size_t offset;
  std::size_t width;
};
inline constexpr RecordField kDhcpModeField{"DHCP", 0, 4};
inline constexpr RecordField kStaticIpField{"STATIC IP", 4, 16};
inline constexpr RecordField kSerialNumberField{"SN", 20, 12};
inline constexpr RecordField kMacAddressField{"MAC", 32, 20};

using RecordBytes = std::array<std::uint8_t, kDeviceRecordSize>;

// A text that does not fit its field together with its terminating NUL.
struct FieldOverflow {
  std::string_view field;
  std::size_t length;
  std::size_t maxLength;
};

std::string DescribeOverflow(const FieldOverflow& overflow);

// Each text is written with its terminating NUL and zeros after it. A text
// that does not fit is never truncated: the whole encoding fails instead.
std::variant<RecordBytes, FieldOverflow> EncodeDeviceRecord(const DeviceRecord& record);

// Each text is read up to its first NUL and never beyond its field, so a
// field without a NUL reads as its full width.
DeviceRecord DecodeDeviceRecord(std::span<const std::uint8_t, kDeviceRecordSize> bytes);

}  // namespace brindlemoor
