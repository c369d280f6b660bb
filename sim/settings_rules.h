#pragma once

#include "protocol/device_record.h"

namespace brindlemoor::sim {

// Whether a simulated device takes the settings it was sent. These are the
// device's own rules, the way its firmware reads the fields, and share no code
// with the tool's cell rules: a fault in those must show as a device refusing.
//   serial number  exactly 8 bytes
//   DHCP mode      0 or 1
//   static address what inet_aton reads, but not 0.0.0.0, the limited
//                  broadcast or a multicast address
//   MAC            six two-digit hexadecimal numbers joined by colons
bool DeviceAcceptsSettings(const DeviceRecord& settings);

}  // namespace brindlemoor::sim
