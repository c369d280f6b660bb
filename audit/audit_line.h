#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "exchange/change_recorder.h"

namespace brindlemoor {

// Which of the programs made a change.
enum class AuditProgram { kWindow, kCli };

// Who made a change, where and when.
struct AuditStamp {
  std::string time;  // UTC, ISO 8601, to the millisecond
  std::string user;
  std::string computer;
  AuditProgram program = AuditProgram::kCli;
};

// "2026-03-01T08:09:10.123Z".
std::string UtcTimestamp(std::chrono::system_clock::time_point time);

// One line of the audit log, ending in a newline: the stamp, "event"
// ("intent", or "outcome" with its "status" and "detail"), and the facts.
// Device texts are written as the command line's JSON writes them.
std::string FormatIntentLine(const AuditStamp& stamp, const ChangeFacts& facts);
std::string FormatOutcomeLine(const AuditStamp& stamp, const ChangeFacts& facts,
                              const ChangeResult& result);

}  // namespace brindlemoor
