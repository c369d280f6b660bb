#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "audit/audit_log.h"

namespace brindlemoor {

// The audit log's usual place: $XDG_STATE_HOME/brindlemoor/audit.jsonl, else
// ~/.local/state/brindlemoor/audit.jsonl, on Linux, and
// %LOCALAPPDATA%\Brindlemoor\audit.jsonl on Windows. Nothing when the system
// names no such folder.
std::optional<std::string> DefaultAuditLogPath();
// The same in words, for a help text.
std::string_view DefaultAuditLogPlace();

// Appends each line to the file at `utf8Path` in a single write to a file
// opened for appending, so that the lines of programs writing at once never
// mix. A new file is readable by its owner alone: it names users and devices.
AuditLineSink AppendToFile(std::string utf8Path);

// The same at the usual place, whose folders are made when missing.
AuditLineSink AppendToDefaultFile();

}  // namespace brindlemoor
