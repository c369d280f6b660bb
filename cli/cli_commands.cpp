#include "cli/cli_commands.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/adapter_list.h"
#include "cli/pass_timing.h"
#include "cli/progress_bar.h"
#include "cli/stream_notifier.h"
#include "exchange/broadcast_addresses.h"
#include "exchange/device_commands.h"
#include "format/cell_argument.h"
#include "format/whole_file.h"
#include "plan/apply_report.h"
#include "plan/plan_application.h"
#include "plan/plan_file.h"
#include "protocol/device_record.h"
#include "protocol/ipv4_text.h"
#include "res/messages.h"
#include "table/device_table.h"

namespace brindlemoor::cli {
namespace {

// A value as typed for an option, and where its cell text goes once accepted.
struct TypedCell {
  std::string_view option;
  int column;
  std::string_view text;
  std::string* cellText;
  bool hex = false;  // the text spells the cell's bytes in hex
};

// Reports every refused value, naming its option; true when none was refused.
bool ReadTypedCells(std::span<const TypedCell> cells, std::ostream& err) {
  bool allAccepted = true;
  for (const TypedCell& cell : cells) {
    CellArgument argument = cell.hex ? ReadHexCellArgument(cell.column, cell.text)
                                     : ReadCellArgument(cell.column, cell.text);
    if (argument.cellText) {
      *cell.cellText = std::move(*argument.cellText);
    } else {
      err << messages::kFormatError << " (" << cell.option << ": " << argument.refusal << ")\n";
      allAccepted = false;
    }
  }
  return allAccepted;
}

int ExitCodeOf(CommandStatus status) {
  switch (status) {
    case CommandStatus::kSuccess:
      return kExitSuccess;
    case CommandStatus::kRefusedInput:
    case CommandStatus::kNothingSelected:
      return kExitUsage;
    case CommandStatus::kFailed:
    case CommandStatus::kNetworkUnusable:
      break;
  }
  return kExitFailure;
}

// Successes go to `out`, everything else to `err`.
int Report(const CommandOutcome& outcome, std::ostream& out, std::ostream& err) {
  if (outcome.Succeeded()) {
    out << outcome.message << '\n';
    if (!outcome.detail.empty()) err << outcome.detail << '\n';
    return kExitSuccess;
  }
  err << outcome.message;
  if (!outcome.detail.empty()) err << " (" << outcome.detail << ')';
  err << '\n';
  return ExitCodeOf(outcome.status);
}

// Where a command for one device goes: the address typed, which must be one
// device's, or every device when asked for in so many words.
std::optional<std::string> ReadTarget(std::string_view typed, bool allDevices, std::ostream& err) {
  if (allDevices) return std::string(kBroadcastTarget);
  std::string target;
  const TypedCell cell{"--target", kColumnLiveIp, typed, &target};
  if (!ReadTypedCells({&cell, 1}, err)) return std::nullopt;
  const auto address = ParseIpv4Text(target);
  if (!address) {
    err << messages::kFormatError << " (--target: is not an IPv4 address)\n";
    return std::nullopt;
  }
  if (IsBroadcastAddress(*address)) {
    err << messages::kFormatError
        << " (--target: is a broadcast address and would reach every device; "
           "use --all-devices to mean that)\n";
    return std::nullopt;
  }
  return target;
}

// The adapters named by `choices` (names or addresses), each once; nothing,
// with every unknown one reported, when one names none.
std::optional<std::vector<NetworkAdapter>> ReadAdapters(const std::vector<std::string>& choices,
                                                        std::ostream& err) {
  std::vector<NetworkAdapter> chosen;
  if (choices.empty()) return chosen;
  const std::vector<NetworkAdapter> adapters = ListNetworkAdapters();
  bool allKnown = true;
  for (const std::string& choice : choices) {
    const auto adapter = FindAdapter(adapters, choice);
    if (!adapter) {
      err << messages::kFormatError << " (--adapter: no adapter is named " << choice
          << " or has that address; brindlemoor-cli adapters lists them)\n";
      allKnown = false;
    } else if (std::find(chosen.begin(), chosen.end(), *adapter) == chosen.end()) {
      chosen.push_back(*adapter);
    }
  }
  if (!allKnown) return std::nullopt;
  return chosen;
}

}  // namespace

int RunScan(const ScanArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto adapters = ReadAdapters(arguments.adapters, err);
  if (!adapters) return kExitUsage;
  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier);
  commands.ChooseAdapters(*adapters);
  std::vector<ExchangeTimes> passes;
  if (arguments.showPassTimes) commands.RecordExchangeTimes(&passes);
  const CommandOutcome outcome = commands.Scan();
  // Nothing was scanned when the network could not be used: no table at all.
  if (outcome.status != CommandStatus::kNetworkUnusable)
    out << FormatTable(table, arguments.format) << std::flush;
  err << DescribePassTimes(passes);
  // The count is for people; stdout stays pure table data for programs.
  err << outcome.message;
  if (!outcome.detail.empty()) err << " (" << outcome.detail << ')';
  err << '\n';
  // Said only when there is something to look into, so that a clean network
  // reads as before.
  if (const std::size_t conflicts = table.Conflicts().ConflictCount(); conflicts > 0)
    err << messages::Conflicts(conflicts) << '\n';
  return ExitCodeOf(outcome.status);
}

int RunAdapters(std::ostream& out, std::ostream& err) {
  const std::vector<NetworkAdapter> adapters = ListNetworkAdapters();
  out << FormatAdapterList(adapters) << std::flush;
  if (UsableAdapters(adapters).empty()) err << messages::kNoUsableAdapter << '\n';
  return kExitSuccess;
}

int RunSet(const SetArguments& arguments, std::ostream& out, std::ostream& err) {
  DeviceRecord record;
  std::string dhcp;
  const TypedCell typed[] = {
      {arguments.serialNumberIsHex ? "--sn-hex" : "--sn", kColumnSerialNumber,
       arguments.serialNumber, &record.serialNumber, arguments.serialNumberIsHex},
      {"--dhcp", kColumnDhcp, arguments.dhcp, &dhcp},
      {"--static-ip", kColumnStaticIp, arguments.staticIp, &record.staticIp},
      {"--mac", kColumnMac, arguments.mac, &record.macAddress},
  };
  const std::optional<std::string> target = ReadTarget(arguments.target, arguments.allDevices, err);
  const bool cellsAccepted = ReadTypedCells(typed, err);
  const auto adapters = ReadAdapters(arguments.adapters, err);
  if (!cellsAccepted || !target || !adapters) return kExitUsage;
  record.dhcpMode = DeviceTable::DhcpModeOf(dhcp);

  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier);
  commands.RecordChanges(arguments.recorder);
  return Report(commands.SendSettings(record, *target, *adapters), out, err);
}

int RunReboot(const RebootArguments& arguments, std::ostream& out, std::ostream& err) {
  std::string mac;
  std::vector<TypedCell> typed;
  if (arguments.mac) typed.push_back({"--mac", kColumnMac, *arguments.mac, &mac});
  const std::optional<std::string> target = ReadTarget(arguments.target, arguments.allDevices, err);
  const bool cellsAccepted = ReadTypedCells(typed, err);
  const auto adapters = ReadAdapters(arguments.adapters, err);
  if (!cellsAccepted || !target || !adapters) return kExitUsage;

  DeviceTable table;  // devices that answer become rows; only the one asked counts
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier);
  commands.RecordChanges(arguments.recorder);
  const auto outcome = commands.RebootDevice(
      *target, arguments.mac ? std::optional<std::string_view>(mac) : std::nullopt, *adapters);
  return Report(outcome, out, err);
}

namespace {

// The whole file, or nothing with the reason.
std::optional<std::string> ReadWholeFile(const std::string& utf8Path, std::string& reason) {
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::error_code error;
    reason = std::filesystem::exists(path, error) ? "cannot be opened" : "does not exist";
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    reason = "cannot be read";
    return std::nullopt;
  }
  return text;
}

}  // namespace

int RunApply(const ApplyArguments& arguments, std::ostream& out, std::ostream& err) {
  std::string reason;
  const auto text = ReadWholeFile(arguments.planPath, reason);
  if (!text) {
    err << arguments.planPath << ": " << reason << '\n';
    return kExitUsage;
  }
  const Plan plan = ReadPlan(*text);
  for (const PlanRefusal& refusal : plan.refusals) {
    err << arguments.planPath << ':' << refusal.line << ": " << refusal.reason << '\n';
  }
  const auto adapters = ReadAdapters(arguments.adapters, err);
  if (!plan.refusals.empty()) {
    err << messages::kFormatError << " (nothing was sent)\n";
    return kExitUsage;
  }
  if (!adapters) return kExitUsage;

  ApplyOptions options;
  options.batch.parallel = arguments.parallel;
  options.dryRun = arguments.dryRun;
  options.adapters = *adapters;
  options.recorder = arguments.recorder;
  StreamNotifier notifier(err);
  std::optional<ProgressBar> bar;
  if (IsTerminal(2)) bar.emplace(err);
  const ApplyRun run = ApplyPlan(plan.devices, options, notifier, bar ? &*bar : nullptr);
  if (bar) bar->Finish();

  if (run.networkFailure) err << messages::kFail << " (" << *run.networkFailure << ")\n";
  if (!run.troubles.empty()) err << run.troubles << '\n';
  out << FormatApplyTable(run) << std::flush;
  err << ApplySummary(run) << '\n';
  if (arguments.reportPath &&
      !WriteWholeFile(*arguments.reportPath, FormatApplyReportJson(run), &reason)) {
    err << reason << '\n';
    return kExitFailure;
  }
  return AllApplied(run) ? kExitSuccess : kExitFailure;
}

}  // namespace brindlemoor::cli
