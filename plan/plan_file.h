#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "table/mac_key.h"

namespace brindlemoor {

// What one device of a plan is to become, as the bytes of its cells.
struct PlannedDevice {
  std::size_t line = 0;  // where its record starts in the file, from 1
  std::string mac;       // which device: its MAC text
  std::string serialNumber;
  std::string dhcp;  // "0" or "1"
  std::string staticIp;
};

// A line of the plan that cannot be applied as it stands, and why.
struct PlanRefusal {
  std::size_t line = 0;
  std::string reason;
};

struct Plan {
  std::vector<PlannedDevice> devices;
  std::vector<PlanRefusal> refusals;  // by line; nothing may be sent while there are any
};

// Reads a plan in the forms `brindlemoor-cli scan` writes: JSON (an array of
// objects) when the text starts with "[" (or "{", to be refused as JSON),
// CSV otherwise. Of each record only
// MAC (which device), SN, DHCP and STATIC IP (what it is to become) count;
// each must pass the rules of its column, and a MAC may appear only once.
//
// CSV records are read as RFC 4180 has them, with a heading record naming the
// columns in any order and case; a spreadsheet's byte order mark and
// semicolons in place of commas are accepted. In JSON a text's "_hex" twin
// gives its exact bytes while the text still reads as those bytes do, so that
// a serial number code page 936 cannot spell survives the round trip; an
// edited text wins over a stale twin.
Plan ReadPlan(std::string_view text);

}  // namespace brindlemoor
