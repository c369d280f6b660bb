#include "cli_runner.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace brindlemoor::tests {
namespace {

std::vector<std::string> CliCommand() {
  const char* command = std::getenv("BRINDLEMOOR_CLI_COMMAND");
  if (!command || !*command) return {BRINDLEMOOR_CLI};
  std::vector<std::string> words;
  std::istringstream stream(command);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

ProcessResult RunCli(std::vector<std::string> arguments,
                     const std::optional<std::string>& stdoutFile,
                     const std::function<void(int pid)>& started) {
  static const std::vector<std::string> command = CliCommand();
  arguments.insert(arguments.begin(), command.begin(), command.end());
  ProcessResult result = RunProcess(arguments, std::chrono::seconds(60), stdoutFile, started);
  // The tool names the reason of every failure. Under a runner (Wine), a
  // rare start-up failure of the runner itself ends with status 1 and no
  // word before the tool ran: that one is run once more.
  if (command.size() > 1 && result.exitCode == 1 && result.out.empty() && result.err.empty()) {
    std::cerr << "note: the runner ended without a word; running the command once more\n";
    result = RunProcess(arguments, std::chrono::seconds(60), stdoutFile);
  }
  return result;
}

}  // namespace brindlemoor::tests
