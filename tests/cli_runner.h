#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "process_runner.h"

namespace brindlemoor::tests {

// The tool's hidden option that has each exchange end after this silence in
// place of the protocol's second, for the tests that are not about the
// second itself. Long enough for the simulator in the test's process to
// answer on two busy cores built with sanitizers, and under Wine.
inline const std::vector<std::string> kShortSilence{"--silence-ms", "200"};

// Runs brindlemoor-cli with kShortSilence and `arguments`: the binary built
// beside the suite (BRINDLEMOOR_CLI), or the words of BRINDLEMOOR_CLI_COMMAND,
// separated by spaces: a runner and a binary (scripts/test-windows:
// "scripts/wine-run .../brindlemoor-cli.exe"). With `stdoutFile`, stdout goes
// to that file; `started` hears the process id (see RunProcess). stdout and
// stderr come back byte for byte.
ProcessResult RunCliAsWritten(std::vector<std::string> arguments,
                              const std::optional<std::string>& stdoutFile = std::nullopt,
                              const std::function<void(int pid)>& started = {});

// The same, with what the Windows build writes to stdout and stderr read as
// the Linux build writes it: without CSV's byte order mark, and lines ending
// in LF but for CSV's own CR LF (a `stdoutFile` keeps every byte).
ProcessResult RunCli(std::vector<std::string> arguments,
                     const std::optional<std::string>& stdoutFile = std::nullopt,
                     const std::function<void(int pid)>& started = {});

// RunCli without kShortSilence: the tool waits the protocol's own second.
ProcessResult RunCliWithProtocolSilence(
    std::vector<std::string> arguments, const std::function<void(int pid)>& started = {},
    const std::optional<std::string>& stdoutFile = std::nullopt);

// Whether RunCli runs the Windows build (brindlemoor-cli.exe, under Wine),
// whose system words differ by version and language.
bool RunsWindowsBuild();

}  // namespace brindlemoor::tests
