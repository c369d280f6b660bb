#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/table_format.h"
#include "table/cell_argument.h"
#include "table/mac_key.h"

namespace brindlemoor {

// A value of a plan for a column: its code page 936 bytes when the column
// takes them, else why not, in words naming the column as the plan does
// ("SN must be 8 bytes ...").
struct PlanArgument {
  std::optional<std::string> cellText;
  std::string refusal;
};

// One value of a plan, as written. Whether it changes anything can only be
// told once its device is found: a value that reads as a scan showed the
// device's own leaves that as it is, whatever its bytes, so that every device
// a scan lists comes through the round trip, also one holding bytes code page
// 936 does not define or a value its column's rule would refuse.
struct PlannedCell {
  std::string text;                           // UTF-8, as the plan has it
  std::optional<std::string> exactBytes;      // given exactly, by JSON's "_hex" twin
  OutputFormat shownAs = OutputFormat::kCsv;  // the form the text is written in
  // Its code page 936 bytes as a new value, or why the column cannot take them.
  PlanArgument change;
};

// What one device of a plan is to become.
struct PlannedDevice {
  std::size_t line = 0;  // where its record starts in the file, from 1
  std::string mac;       // which device: its MAC text, code page 936 bytes
  PlannedCell serialNumber;
  PlannedCell dhcp;
  PlannedCell staticIp;
};

// What `cell` asks of a device whose cell holds the bytes `current`:
// `current` itself when the plan shows it as the scan did, else the plan's
// new value, or why there is none.
PlanArgument AskedOf(const PlannedCell& cell, std::string_view current);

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
// CSV otherwise. Of each record only MAC (which device), SN, DHCP and STATIC
// IP (what it is to become) count. The MAC must pass its column's rule and
// appear only once; the other values are judged against the device (AskedOf).
//
// The text is UTF-8 when it is valid UTF-8 (pure ASCII included), and code
// page 936 otherwise, as spreadsheets save it on a Chinese system.
//
// CSV records are read as RFC 4180 has them, with a heading record naming the
// columns in any order and case; a spreadsheet's byte order mark, semicolons
// in place of commas, CR, LF or CR LF line ends and blanks around fields are
// accepted (blanks inside quotes are kept). In JSON a text's "_hex" twin
// gives its exact bytes while the text still reads as those bytes do; an
// edited text wins over a stale twin. "dhcp" may be the number 0 or 1.
Plan ReadPlan(std::string_view text);

}  // namespace brindlemoor
