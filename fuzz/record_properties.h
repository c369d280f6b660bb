#pragma once

#include <variant>

#include "fuzz/fuzz_check.h"
#include "protocol/device_record.h"

namespace brindlemoor::fuzz {

// What any record read from the wire or a row must satisfy on its way out:
// each text either travels exactly as it is, or the encoding fails as a whole.
inline void CheckRecordEncoding(const DeviceRecord& record) {
  const auto encoded = EncodeDeviceRecord(record);
  const bool fits = record.staticIp.size() < kStaticIpField.width &&
                    record.serialNumber.size() < kSerialNumberField.width &&
                    record.macAddress.size() < kMacAddressField.width;
  FUZZ_CHECK(std::holds_alternative<RecordBytes>(encoded) == fits);
  if (const auto* bytes = std::get_if<RecordBytes>(&encoded)) {
    FUZZ_CHECK(DecodeDeviceRecord(*bytes) == record);
  }
}

}  // namespace brindlemoor::fuzz
