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
// `started` hears the process id (see RunProcess).
ProcessResult RunCli(std::vector<std::string> arguments,
                     const std::optional<std::string>& stdoutFile = std::nullopt,
                     const std::function<void(int pid)>& started = {});

}  // namespace brindlemoor::tests
