#include "cli_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string_view>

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

// The Windows build writes text as Windows programs read it: CSV after a
// UTF-8 byte order mark, with its own CR LF line ends, and every other line
// ending in CR LF. Read back as the Linux build writes it, so that the cases
// hold on both.
std::string AsLinuxWritesIt(std::string text, bool mayBeCsv) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (mayBeCsv && text.starts_with(kByteOrderMark)) return text.substr(kByteOrderMark.size());
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

ProcessResult Run(std::vector<std::string> arguments, const std::optional<std::string>& stdoutFile,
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

ProcessResult AsLinuxWritesIt(ProcessResult result) {
  if (RunsWindowsBuild()) {
    result.out = AsLinuxWritesIt(std::move(result.out), true);
    result.err = AsLinuxWritesIt(std::move(result.err), false);
  }
  return result;
}

std::vector<std::string> WithShortSilence(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kShortSilence.begin(), kShortSilence.end());
  return arguments;
}

}  // namespace

bool RunsWindowsBuild() {
  const std::vector<std::string> command = CliCommand();
  return std::any_of(command.begin(), command.end(),
                     [](const std::string& word) { return word.ends_with(".exe"); });
}

ProcessResult RunCliAsWritten(std::vector<std::string> arguments,
                              const std::optional<std::string>& stdoutFile,
                              const std::function<void(int pid)>& started) {
  return Run(WithShortSilence(std::move(arguments)), stdoutFile, started);
}

ProcessResult RunCli(std::vector<std::string> arguments,
                     const std::optional<std::string>& stdoutFile,
                     const std::function<void(int pid)>& started) {
  return AsLinuxWritesIt(Run(WithShortSilence(std::move(arguments)), stdoutFile, started));
}

ProcessResult RunCliWithProtocolSilence(std::vector<std::string> arguments,
                                        const std::function<void(int pid)>& started,
                                        const std::optional<std::string>& stdoutFile) {
  return AsLinuxWritesIt(Run(std::move(arguments), stdoutFile, started));
}

}  // namespace brindlemoor::tests
