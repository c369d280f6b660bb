#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "audit/audit_file.h"
#include "cli/cli_commands.h"
#include "cli/console_start.h"
#include "cli/descriptor_output.h"
#include "cli/interrupt.h"
#include "res/cell_words.h"
#include "res/messages.h"
#include "res/range_words.h"
#include "res/version.h"
#ifdef _WIN32
#include "cli/utf8_arguments.h"
#endif

using brindlemoor::ExchangeTiming;
using brindlemoor::OutputFormat;
using namespace brindlemoor::cli;

namespace {

// The first word of a command line that named no command, if it was no option.
std::string UnknownCommand(const CLI::App& app) {
  if (!app.get_subcommands().empty()) return {};
  const std::vector<std::string> words = app.remaining();
  const auto word = std::find_if(words.begin(), words.end(), [](const std::string& w) {
    return !w.empty() && w.front() != '-';
  });
  return word == words.end() ? std::string() : *word;
}

// The milliseconds of `text`, a whole number from 50 to 1000; nothing for
// anything else.
std::optional<std::chrono::milliseconds> SilenceOf(const std::string& text) {
  int milliseconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (milliseconds < 50 || milliseconds > 1000) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

// Where the program's output goes and how it was started.
struct Surroundings {
  bool stdoutIsConsole = false;
  bool startedAloneOnConsole = false;  // Windows only: StartedAloneOnConsole
};

// Parses the command line and runs its command; results and help go to `out`,
// messages to `err`.
int RunCommandLine(int argc, const char* const* argv, const Surroundings& surroundings,
                   std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Finds Brindlemoor devices on the local IPv4 network, changes their settings and restarts "
      "them.",
      "brindlemoor-cli"};
  app.require_subcommand(1);
  // On Windows CLI11 would read "/x" as option x, and a plan at /tmp/plan.csv
  // (under Wine, or from an MSYS shell) as an unknown option. Options are
  // spelled with dashes everywhere. Set first, so that the commands inherit it.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", "brindlemoor-cli " BRINDLEMOOR_VERSION);
  // Global, and taken after the command's name too.
  app.fallthrough();
  std::string auditLogPath;
  auto* auditLogOption =
      app.add_option("--audit-log", auditLogPath,
                     "Append the record of each change set, reboot and apply make to this file "
                     "(- for stderr) instead of " +
                         std::string(brindlemoor::DefaultAuditLogPlace()))
          ->check(CLI::Validator(
              [](const std::string& path) {
                return path.empty() ? std::string("needs a file name, or - for stderr")
                                    : std::string();
              },
              ""))
          ->type_name("FILE|-");
  bool noAuditLog = false;
  app.add_flag("--no-audit-log", noAuditLog, "Keep no record of the changes, for scripts")
      ->excludes(auditLogOption);
  // How long each exchange waits after its last reply, in place of the
  // protocol's second: the end-to-end tests run the real binary many times
  // and would otherwise spend most of their time waiting. An option, not an
  // environment variable, so that each test says so on the command line it
  // runs and nothing left in a user's environment quietly shortens a real
  // run. Not shown in --help (its group is empty): devices answer within the
  // second they are made for, and no user needs less.
  // CLI11 names no hidden option in its complaints: checked after parsing.
  std::string silenceMs = "1000";
  app.add_option("--silence-ms", silenceMs)->group("");
  app.footer(
      "Exit status: 0 done (watch: ended by Ctrl+C), 1 the device failed or did not answer, or the "
      "network could not be "
      "used, or the output could not be written, 2 command line or value refused (nothing sent), "
      "130 scan or apply stopped by Ctrl+C.");

  auto* scan = app.add_subcommand("scan", "Broadcast a discovery and list the devices that answer");
  const std::map<std::string, OutputFormat> formats{
      {"text", OutputFormat::kText}, {"csv", OutputFormat::kCsv}, {"json", OutputFormat::kJson}};
  std::string formatName = "text";
  scan->add_option("--format", formatName, "Output form")
      ->check(CLI::IsMember(formats))
      ->capture_default_str();
  ScanArguments scanArguments;
  scan->add_flag("--timing", scanArguments.showPassTimes,
                 "Tell on stderr how long each pass took and when its last reply came");
  // One meaning for every command that takes it.
  const auto addAdapterOption = [](CLI::App* command, std::vector<std::string>& adapters,
                                   const std::string& what) {
    command->add_option("--adapter", adapters,
                        "Go out of this adapter (name or address; repeatable) " + what +
                            "; see the adapters command");
  };
  addAdapterOption(scan, scanArguments.adapters, "instead of every one that can broadcast");
  // CLI11's ranges let NaN through, which compares with nothing.
  const CLI::Validator aNumber(
      [](std::string& text) {
        return std::isnan(std::strtod(text.c_str(), nullptr)) ? "Value " + text + " is not a number"
                                                              : std::string();
      },
      "");
  // One meaning for every command whose scan takes them; returns --range.
  const auto addReachOptions = [&aNumber](CLI::App* command, ReachArguments& reach) {
    auto* range =
        command->add_option("--range", reach.ranges, brindlemoor::RangeHelp())->type_name("RANGE");
    command->add_flag("--no-broadcast", reach.noBroadcast, "Ask the ranges only, no broadcast")
        ->needs(range);
    command->add_option("--rate", reach.rate, "Requests a second to the ranges' addresses")
        ->check(aNumber)
        ->check(CLI::Range(1.0, 1000000.0))
        ->capture_default_str()
        ->needs(range);
    command->add_flag("--force", reach.force, "Ask ranges of more than a /16 too")->needs(range);
    return range;
  };
  addReachOptions(scan, scanArguments.reach);

  auto* set = app.add_subcommand("set", "Send new settings to one device");
  SetArguments setArguments;
  // One device's address, or its MAC, or every device on purpose: only one.
  auto* setTarget = set->add_option_group("target", "Which device: exactly one of");
  setTarget->add_option("--target", setArguments.target,
                        "Address the device answers from (its LIVE IP); never a broadcast, "
                        "multicast or reserved address");
  std::string setDevice;
  auto* setDeviceOption = setTarget->add_option(
      "--device", setDevice,
      "MAC the device has now: a scan finds it, and the settings go to the address and adapter "
      "it answers from");
  setTarget->add_flag("--all-devices", setArguments.allDevices,
                      "Send to every device that hears the limited broadcast 255.255.255.255");
  setTarget->require_option(1);
  // Exactly one of the two; the hex form reaches bytes no character stands for.
  auto* serialNumber = set->add_option_group("serial number");
  serialNumber->add_option("--sn", setArguments.serialNumber, brindlemoor::SerialNumberHelp());
  std::string serialNumberHex;
  auto* serialNumberHexOption =
      serialNumber->add_option("--sn-hex", serialNumberHex, brindlemoor::SerialNumberHexHelp());
  serialNumber->require_option(1);
  set->add_option("--dhcp", setArguments.dhcp, brindlemoor::DhcpHelp())->required();
  set->add_option("--static-ip", setArguments.staticIp, brindlemoor::StaticIpHelp())->required();
  set->add_option("--mac", setArguments.mac, brindlemoor::NewMacHelp())->required();
  addAdapterOption(set, setArguments.adapters,
                   "instead of the way the routes choose (for --all-devices and the scan of "
                   "--device, every one that can broadcast)");
  addReachOptions(set, setArguments.reach)->needs(setDeviceOption);

  auto* reboot = app.add_subcommand("reboot", "Ask one device to restart");
  RebootArguments rebootArguments;
  std::string rebootMac;
  auto* rebootTarget = reboot->add_option_group("target", "Which device: exactly one of");
  rebootTarget->add_option("--target", rebootArguments.target,
                           "Address the device answers from (its LIVE IP); never a broadcast, "
                           "multicast or reserved address");
  rebootTarget->add_flag("--all-devices", rebootArguments.allDevices,
                         "Restart every device that hears the limited broadcast 255.255.255.255");
  rebootTarget->require_option(1);
  auto* rebootMacOption =
      reboot->add_option("--mac", rebootMac,
                         "MAC address of the device, to recognise its answer from another address");
  addAdapterOption(reboot, rebootArguments.adapters,
                   "instead of the way the routes choose (every adapter for --all-devices)");

  auto* apply = app.add_subcommand(
      "apply", "Give many devices the settings a plan file lists, then check that they took them");
  ApplyArguments applyArguments;
  apply->add_option("plan", applyArguments.planPath, brindlemoor::PlanFileHelp())->required();
  apply->add_option("--parallel", applyArguments.parallel, "Devices awaiting their answer at once")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  apply->add_flag("--dry-run", applyArguments.dryRun,
                  "Scan and show what would change; send no settings");
  std::string reportPath;
  auto* reportOption = apply->add_option("--report", reportPath,
                                         "Also write each device's result as JSON to this file");
  addAdapterOption(apply, applyArguments.adapters, "instead of every one that can broadcast");
  addReachOptions(apply, applyArguments.reach);

  auto* watch = app.add_subcommand(
      "watch",
      "Scan again and again and write one JSON line per change seen (a device appeared, changed "
      "or gone, a conflict started or ended, a scan failed) until Ctrl+C");
  WatchArguments watchArguments;
  double interval = 15;
  watch
      ->add_option("--interval", interval,
                   "Seconds from the start of one scan to the next (a scan that takes longer is "
                   "followed at once)")
      ->check(aNumber)
      ->check(CLI::Range(1.0, 86400.0))
      ->capture_default_str()
      ->type_name("SECONDS");
  std::string eventCommand;
  auto* eventCommandOption = watch
                                 ->add_option("--exec", eventCommand,
                                              "Run this command through the shell for each event, "
                                              "with the event's line on its standard "
                                              "input")
                                 ->type_name("CMD");
  addAdapterOption(watch, watchArguments.adapters, "instead of every one that can broadcast");
  addReachOptions(watch, watchArguments.reach);

  app.add_subcommand("adapters", "List the computer's IPv4 adapters and which ones a scan uses");

#ifdef _WIN32
  // Double-clicked, the program's window would close before its complaint
  // about the missing command could be read.
  if (surroundings.startedAloneOnConsole) {
    out << app.help() << '\n'
        << brindlemoor::messages::kCommandLineProgram << "\n\n"
        << brindlemoor::messages::kPressAnyKeyToClose << std::flush;
    WaitForKey();
    out << '\n';
    return kExitUsage;
  }
#endif

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and the version go to stdout, a refused command line to stderr.
    if (error.get_exit_code() == 0) {
      app.exit(error, out, err);
      return kExitSuccess;
    }
    // CLI11 only says that a command is missing when the first word names none.
    if (const std::string unknown = UnknownCommand(app); !unknown.empty()) {
      app.exit(CLI::ParseError("Unknown command: " + unknown, kExitUsage), out, err);
    } else {
      app.exit(error, out, err);
    }
    return kExitUsage;
  }

  const std::optional<std::chrono::milliseconds> silence = SilenceOf(silenceMs);
  if (!silence) {
    err << "--silence-ms: must be 50 to 1000 (milliseconds), not " << silenceMs << "\n"
        << "Run with --help for more information.\n";
    return kExitUsage;
  }

  std::optional<brindlemoor::AuditLog> auditLog;
  if (!noAuditLog && (set->parsed() || reboot->parsed() || apply->parsed())) {
    brindlemoor::AuditLineSink sink;
    if (auditLogOption->count() == 0) {
      sink = brindlemoor::AppendToDefaultFile();
    } else if (auditLogPath == "-") {
      sink = [&err](std::string_view line, std::string& reason) {
        if (err.write(line.data(), static_cast<std::streamsize>(line.size())).flush()) return true;
        reason = "cannot write to stderr";
        return false;
      };
    } else {
      sink = brindlemoor::AppendToFile(auditLogPath);
    }
    auditLog.emplace(brindlemoor::AuditProgram::kCli, std::move(sink),
                     brindlemoor::messages::AuditLogUnwritable);
  }
  brindlemoor::ChangeRecorder* recorder = auditLog ? &*auditLog : nullptr;
  setArguments.recorder = recorder;
  rebootArguments.recorder = recorder;
  applyArguments.recorder = recorder;

  const ExchangeTiming timing{*silence};
  scanArguments.timing = timing;
  setArguments.timing = timing;
  rebootArguments.timing = timing;
  applyArguments.timing = timing;
  watchArguments.timing = timing;

  // Ctrl+C stops these with what they have; the others end as usual.
  if (scan->parsed() || apply->parsed() || watch->parsed()) CatchInterrupts();
  if (scan->parsed()) {
    scanArguments.format = formats.at(formatName);
    scanArguments.toConsole = surroundings.stdoutIsConsole;
    return RunScan(scanArguments, out, err);
  }
  if (set->parsed()) {
    if (serialNumberHexOption->count() > 0) {
      setArguments.serialNumber = serialNumberHex;
      setArguments.serialNumberIsHex = true;
    }
    if (setDeviceOption->count() > 0) setArguments.device = setDevice;
    return RunSet(setArguments, out, err);
  }
  if (reboot->parsed()) {
    if (rebootMacOption->count() > 0) rebootArguments.mac = rebootMac;
    return RunReboot(rebootArguments, out, err);
  }
  if (apply->parsed()) {
    if (reportOption->count() > 0) applyArguments.reportPath = reportPath;
    return RunApply(applyArguments, out, err);
  }
  if (watch->parsed()) {
#ifndef _WIN32
    // A reader of stdout that went away, or a command that stops reading its
    // event, is a failed write the watch sees, not a signal that ends it.
    signal(SIGPIPE, SIG_IGN);
#endif
    watchArguments.interval = std::chrono::duration<double>(interval);
    if (eventCommandOption->count() > 0) watchArguments.command = eventCommand;
    return RunWatch(watchArguments, out, err);
  }
  return RunAdapters(out, err);
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  // Output that cannot be written (a full disk, say) must not pass for done.
  DescriptorOutput stdoutBuffer(1);
  std::ostream out(&stdoutBuffer);
  DescriptorOutput stderrBuffer(2);
  std::ostream err(&stderrBuffer);
  Surroundings surroundings;
  surroundings.stdoutIsConsole = stdoutBuffer.IsConsole();
#ifdef _WIN32
  const std::vector<std::string> arguments = Utf8Arguments();
  std::vector<const char*> words;
  for (const std::string& argument : arguments) words.push_back(argument.c_str());
  surroundings.startedAloneOnConsole = StartedAloneOnConsole(static_cast<int>(words.size()));
  const int exitCode =
      RunCommandLine(static_cast<int>(words.size()), words.data(), surroundings, out, err);
#else
  const int exitCode = RunCommandLine(argc, argv, surroundings, out, err);
#endif
  if (stdoutBuffer.error() == 0) return exitCode;
  err << "Cannot write the output: " << std::strerror(stdoutBuffer.error()) << '\n';
  return kExitFailure;
}
