#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process_runner.h"

namespace brindlemoor::tests {

// Runs brindlemoor-cli with `arguments`: the binary built beside the suite
// (BRINDLEMOOR_CLI), or the words of BRINDLEMOOR_CLI_COMMAND, separated by
// spaces: a runner and a binary (scripts/test-windows: "scripts/wine-run
// .../brindlemoor-cli.exe"). With `stdoutFile`, stdout goes to that file;
// `started` hears the process id (see RunProcess). stdout and stderr come
// back byte for byte.
ProcessResult RunCliAsWritten(std::vector<std::string> arguments,
                              const std::optional<std::string>& stdoutFile = std::nullopt,
                              const std::function<void(int pid)>& started = {});

// The same, with what the Windows build writes to stdout and stderr read as
// the Linux build writes it: without CSV's byte order mark, and lines ending
// in LF but for CSV's own CR LF (a `stdoutFile` keeps every byte).
ProcessResult RunCli(std::vector<std::string> arguments,
                     const std::optional<std::string>& stdoutFile = std::nullopt,
                     const std::function<void(int pid)>& started = {});

// Whether RunCli runs the Windows build (brindlemoor-cli.exe, under Wine),
// whose system words differ by version and language.
bool RunsWindowsBuild();

}  // namespace brindlemoor::tests
