#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brindlemoor::tests {

struct ProcessResult {
  int exitCode = -1;  // 128 + the signal number for a program a signal ended
  std::string out;
  std::string err;
  bool killed = false;  // it outlived its time limit
};

// Runs a program to its end with stdin empty, capturing stdout and stderr.
// A program still running after `limit` is killed, so that a hang fails a
// test instead of stalling the suite. With `stdoutFile`, stdout goes to that
// file, opened for writing, instead (and `out` stays empty). `started`, when
// given, hears the program's process id once it runs, before its output is
// read: for sending it signals from another thread.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds limit = std::chrono::seconds(60),
                         const std::optional<std::string>& stdoutFile = std::nullopt,
                         const std::function<void(int pid)>& started = {});

}  // namespace brindlemoor::tests
