#pragma once

#include <string>

#include "plan/plan_application.h"

namespace brindlemoor {

// One line per device of the plan: its line, MAC, live address, result, and
// what changed (old → new) or why it failed. No device text reaches it with
// a control character raw.
std::string FormatApplyTable(const ApplyRun& run);

// "3 changed and verified, 1 failed": each result that occurred, with its count.
std::string ApplySummary(const ApplyRun& run);

// The same as JSON: {"devices": [{"line", "mac", "live_ip", "adapter",
// "result", "detail", "before", "asked", "after"}], "summary": {result: count}},
// and "interrupted": true after a stop,
// each set of values an object {"sn", "dhcp", "static_ip"} or null.
std::string FormatApplyReportJson(const ApplyRun& run);

}  // namespace brindlemoor
