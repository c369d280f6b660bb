#include "cli/cli_commands.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/adapter_list.h"
#include "cli/apply_report.h"
#include "cli/interrupt.h"
#include "cli/pass_timing.h"
#include "cli/progress_bar.h"
#include "cli/shell_command.h"
#include "cli/stream_notifier.h"
#include "cli/watch_line.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_observer.h"
#include "exchange/target_address.h"
#include "files/text_conventions.h"
#include "files/whole_file.h"
#include "plan/plan_application.h"
#include "plan/plan_file.h"
#include "protocol/device_record.h"
#include "protocol/ipv4_text.h"
#include "res/apply_words.h"
#include "res/cell_words.h"
#include "res/exchange_words.h"
#include "res/file_words.h"
#include "res/messages.h"
#include "res/range_words.h"
#include "res/row_words.h"
#include "table/cell_argument.h"
#include "table/device_table.h"
#include "watch/network_watch.h"

namespace brindlemoor::cli {
namespace {

// A value as typed for an option, and where its cell text goes once accepted.
struct TypedCell {
  // The views do not own their text, and cellText points at the caller's variable; both must
  // outlive the call to ReadTypedCells.
  std::string_view option;
  int column;
  std::string_view text;
  std::string* cellText;
  bool hex = false;  // the text spells the cell's bytes in hex
};

// Reports every refused value, naming its option; true when none was refused.
bool ReadTypedCells(std::span<const TypedCell> cells, std::ostream& err) {
  // The loop goes on after a refusal, so one run shows the user all the mistakes in these cells.
  bool allAccepted = true;
  for (const TypedCell& cell : cells) {
    CellArgument argument = cell.hex ? ReadHexCellArgument(cell.column, cell.text)
                                     : ReadCellArgument(cell.column, cell.text);
    // An accepted value is stored even when another is refused, so callers must check the returned
    // flag before they use any of the cells.
    if (argument.cellText) {
      *cell.cellText = std::move(*argument.cellText);
    } else {
      err << messages::kFormatError << " (" << cell.option << ": "
          << CellRefusalWords(*argument.refusal) << ")\n";
      allAccepted = false;
    }
  }
  return allAccepted;
}

// Input the exchange layer refuses, or a selection that is empty, counts as a usage error (2).
// What remains, including a value that matches no case, is a failure (1).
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

// Ends a command's exchanges once Ctrl+C is pressed, and shows how far the
// requests to a scan's ranges have come on `bar`, where there is one.
class InterruptWatcher : public ExchangeObserver {
 public:
  InterruptWatcher(ProgressBar* bar, const DeviceTable& table) : bar_(bar), table_(&table) {}
  bool StopRequested() const override { return Interrupted(); }
  void OnRequestSent() override { ++pass_; }
  void OnRangeRequestsSent(std::uint64_t sent, std::uint64_t total) override {
    if (bar_) bar_->OnRangeProgress(pass_, sent, total, table_->RowCount());
  }

 private:
  ProgressBar* bar_ = nullptr;
  const DeviceTable* table_ = nullptr;
  int pass_ = 0;
};

// The reach typed for a scan; nothing, with every refused range reported,
// when one cannot be asked.
std::optional<ScanReach> ReadReach(const ReachArguments& typed, std::ostream& err) {
  const std::vector<NetworkAdapter> adapters =
      typed.ranges.empty() ? std::vector<NetworkAdapter>{} : ListNetworkAdapters();
  ScanReach reach = ReadScanReach(typed.ranges, adapters, typed.force);
  reach.broadcast = !typed.noBroadcast;
  reach.rate = typed.rate;
  for (const UnreadRange& range : reach.unread) {
    err << messages::kFormatError << " (--range: " << UnreadRangeWords(range);
    if (range.reading.fault == RangeFault::kTooLarge) err << "; " << messages::kForceLargeRange;
    err << ")\n";
  }
  if (!reach.unread.empty()) return std::nullopt;
  return reach;
}

// Successes go to `out`, everything else to `err`.
int Report(const CommandOutcome& outcome, std::ostream& out, std::ostream& err) {
  // On success the detail goes to `err`, so `out` carries the message alone. On failure both go to
  // `err` on one line, the detail in brackets.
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

// Where a command goes: an address typed for one device, or every device
// when asked for in so many words.
struct Target {
  // The text is what the exchange is given; the kind is kept so that ReportSent can tell a routed
  // address from one on an adapter's network.
  std::string text;
  TargetKind kind;
};

// Why an address that is no single host's is refused as a target.
std::string RefusalOf(const TargetAddress& address) {
  switch (address.kind) {
    case TargetKind::kLimitedBroadcast:
      return std::string(messages::kTargetIsLimitedBroadcast);
    case TargetKind::kDirectedBroadcast:
      // Depends on ClassifyTarget having set the adapter for this kind, since it is used here
      // without a test.
      return messages::TargetIsDirectedBroadcast(address.adapter->Describe());
    case TargetKind::kMulticast:
      return std::string(messages::kTargetIsMulticast);
    case TargetKind::kThisNetwork:
      return std::string(messages::kTargetIsThisNetwork);
    case TargetKind::kReserved:
      return std::string(messages::kTargetIsReserved);
    // These kinds have no words of refusal. ReadTarget asks for words only after IsOneHost has
    // said no.
    case TargetKind::kOnAdapterNetwork:
    case TargetKind::kRouted:
      break;
  }
  return {};
}

// The typed target, which must be one device's address, or every device.
// `adapters` are the computer's.
std::optional<Target> ReadTarget(std::string_view typed, bool allDevices,
                                 const std::vector<NetworkAdapter>& adapters, std::ostream& err) {
  // Anything typed as a target is ignored here, and the adapters are not consulted.
  if (allDevices) return Target{std::string(kBroadcastTarget), TargetKind::kLimitedBroadcast};
  std::string target;
  const TypedCell cell{"--target", kColumnLiveIp, typed, &target};
  if (!ReadTypedCells({&cell, 1}, err)) return std::nullopt;
  // The column's rule has accepted the text by now, but classifying needs the parsed address, and
  // a text that does not parse is refused here too.
  const auto address = ParseIpv4Text(target);
  if (!address) {
    err << messages::kFormatError << " (--target: is not an IPv4 address)\n";
    return std::nullopt;
  }
  const TargetAddress what = ClassifyTarget(*address, adapters);
  if (!what.IsOneHost()) {
    err << messages::kFormatError << " (--target: " << FormatIpv4(*address) << ' '
        << RefusalOf(what) << ")\n";
    return std::nullopt;
  }
  return Target{std::move(target), what.kind};
}

// The adapters named by `choices` (names or addresses) among `adapters`, each
// once; nothing, with every refused one reported, when one names none or,
// for a scan or a broadcast (`broadcasting`), one that cannot carry it.
std::optional<std::vector<NetworkAdapter>> ReadAdapters(const std::vector<std::string>& choices,
                                                        const std::vector<NetworkAdapter>& adapters,
                                                        bool broadcasting, std::ostream& err) {
  std::vector<NetworkAdapter> chosen;
  bool allAccepted = true;
  for (const std::string& choice : choices) {
    const auto adapter = FindAdapter(adapters, choice);
    // Worked out for any adapter found but held against it only when broadcasting, so an adapter
    // that cannot broadcast may still carry a command to a single address.
    const auto unusable = adapter ? adapter->WhyUnusable() : std::nullopt;
    if (!adapter) {
      err << messages::kFormatError << " (--adapter: no adapter is named " << choice
          << " or has that address; brindlemoor-cli adapters lists them)\n";
      allAccepted = false;
    } else if (broadcasting && unusable) {
      err << messages::kFormatError << " (--adapter: "
          << messages::AdapterNotForBroadcast(adapter->Describe(), Describe(*unusable)) << ")\n";
      allAccepted = false;
    } else if (std::find(chosen.begin(), chosen.end(), *adapter) == chosen.end()) {
      // Reached only if the adapter is not in the list yet, so naming one adapter by its name and
      // again by its address adds it once.
      chosen.push_back(*adapter);
    }
  }
  // Nothing means a refusal, while an empty list means that no adapter was named. Callers must
  // keep the two apart.
  if (!allAccepted) return std::nullopt;
  return chosen;
}

// The same for a scan, which lists the adapters only when some are named.
std::optional<std::vector<NetworkAdapter>> ReadScanAdapters(const std::vector<std::string>& choices,
                                                            std::ostream& err) {
  // The empty list stands for every usable adapter, so there is nothing to look up.
  if (choices.empty()) return std::vector<NetworkAdapter>{};
  return ReadAdapters(choices, ListNetworkAdapters(), true, err);
}

// Reports a command sent to `target`; when nothing answered at an address
// the routes alone lead to, also tells how to choose the way.
int ReportSent(const CommandOutcome& outcome, const Target& target, bool adaptersChosen,
               std::ostream& out, std::ostream& err) {
  const int code = Report(outcome, out, err);
  // The hint helps only if the routes picked the way: it is left out when the user named an
  // adapter or when the target lies on an adapter's own network.
  if (outcome.status == CommandStatus::kFailed && !adaptersChosen &&
      target.kind == TargetKind::kRouted) {
    err << messages::kNameTheAdapter << '\n';
  }
  return code;
}

// Where the device of `row` was seen.
std::string PlaceOf(const DeviceTable& table, std::size_t row) {
  // Null when the table knows no adapter for the row; the address then stands alone.
  const NetworkAdapter* adapter = table.AdapterOf(row);
  const std::string& address = table.Cell(row, kColumnLiveIp);
  return adapter ? messages::SeenAt(address, adapter->Describe()) : address;
}

// Finds the one device showing `mac` by a scan out of `adapters` (every
// usable one when empty) and sends it `record` where it answered.
int SendToDeviceFound(std::string_view mac, const DeviceRecord& record,
                      std::vector<NetworkAdapter> adapters, ScanReach reach,
                      ChangeRecorder* recorder, ExchangeTiming timing, std::ostream& out,
                      std::ostream& err) {
  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier, kCommandWords, timing);
  commands.RecordChanges(recorder);
  commands.ChooseAdapters(std::move(adapters));
  commands.Reach(std::move(reach));
  const DeviceSearch search = commands.FindDevice(mac);
  // Said as set says a failure, with why in place of the scan's own words.
  const auto fail = [&](CommandStatus status, std::string why) {
    return Report({status, {}, std::string(messages::kFail), std::move(why)}, out, err);
  };
  if (search.status == DeviceSearch::Status::kScanFailed) {
    std::string why = search.scan.message;
    if (!search.scan.detail.empty()) why += "; " + search.scan.detail;
    return fail(search.scan.status, std::move(why));
  }
  if (!search.scan.detail.empty()) err << search.scan.detail << '\n';
  std::string places;
  for (const std::size_t row : search.rows) {
    places += (places.empty() ? "" : ", ") + PlaceOf(table, row);
  }
  if (search.status == DeviceSearch::Status::kAbsent) {
    return fail(CommandStatus::kFailed, messages::DeviceNotFound(mac));
  }
  if (search.status == DeviceSearch::Status::kSeenSeveralTimes) {
    return fail(CommandStatus::kFailed,
                messages::DeviceSeenSeveralTimes(mac, search.rows.size(), places));
  }
  const std::size_t row = search.rows.front();
  err << messages::DeviceFound(table.Cell(row, kColumnMac), places) << '\n' << std::flush;
  std::vector<NetworkAdapter> through;
  if (auto adapter = table.ReadRow(row).adapter) through.push_back(std::move(*adapter));
  const std::string target = table.Cell(row, kColumnLiveIp);
  const SettingsValues before{table.Cell(row, kColumnSerialNumber), table.Cell(row, kColumnDhcp),
                              table.Cell(row, kColumnStaticIp)};
  return Report(commands.SendSettings(record, target, std::move(through), before), out, err);
}

}  // namespace

int RunScan(const ScanArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto adapters = ReadScanAdapters(arguments.adapters, err);
  auto reach = ReadReach(arguments.reach, err);
  if (!adapters || !reach) return kExitUsage;
  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier, kCommandWords, arguments.timing);
  commands.ChooseAdapters(*adapters);
  const bool asksRanges = !reach->ranges.empty();
  commands.Reach(std::move(*reach));
  std::optional<ProgressBar> bar;
  if (asksRanges && IsTerminal(2)) bar.emplace(err);
  InterruptWatcher watcher(bar ? &*bar : nullptr, table);
  commands.Observe(&watcher);
  std::vector<ExchangeTimes> passes;
  if (arguments.showPassTimes) commands.RecordExchangeTimes(&passes);
  const CommandOutcome outcome = commands.Scan();
  if (bar) bar->Finish();
  // A list cut short would pass for the whole network.
  if (Interrupted()) {
    err << messages::kScanInterrupted << '\n';
    return kExitInterrupted;
  }
  // Nothing was scanned when the network could not be used: no table at all.
  if (outcome.status != CommandStatus::kNetworkUnusable) {
    if (!arguments.toConsole) out << LeadOf(arguments.format);
    out << FormatTable(table, arguments.format) << std::flush;
  }
  err << DescribePassTimes(passes);
  // The count is for people; stdout stays pure table data for programs.
  err << outcome.message;
  if (!outcome.detail.empty()) err << " (" << outcome.detail << ')';
  err << '\n';
  // Said only when there is something to look into, so that a clean network
  // reads as before.
  if (const std::string conflicts = ConflictSummary(ConflictTallyOf(table)); !conflicts.empty())
    err << conflicts << '\n';
  return ExitCodeOf(outcome.status);
}

namespace {

// Runs `command` for an event, with the event's line on its stdin as stdout
// gets it; a failure is told and the watch goes on.
void RunEventCommand(const std::string& command, WatchEventKind kind, std::string_view line,
                     std::ostream& err) {
  const ShellCommandEnd end = RunShellCommand(command, WithLineEnds(line));
  if (end.Succeeded()) return;
  const std::string_view event = EventName(kind);
  switch (end.how) {
    case ShellCommandEnd::How::kExited:
      err << messages::EventCommandExited(event, end.code);
      break;
    case ShellCommandEnd::How::kSignalled:
      err << messages::EventCommandSignalled(event, end.code);
      break;
    case ShellCommandEnd::How::kNotStarted:
      err << messages::EventCommandNotStarted(event, std::strerror(end.code));
      break;
  }
  err << std::endl;
}

}  // namespace

int RunWatch(const WatchArguments& arguments, std::ostream& out, std::ostream& err) {
  const auto adapters = ReadScanAdapters(arguments.adapters, err);
  auto reach = ReadReach(arguments.reach, err);
  if (!adapters || !reach) return kExitUsage;
  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier, kCommandWords, arguments.timing);
  commands.ChooseAdapters(*adapters);
  commands.Reach(std::move(*reach));
  InterruptWatcher watcher(nullptr, table);
  commands.Observe(&watcher);
  NetworkWatch watch;
  const auto interval =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(arguments.interval);
  std::string troubles;  // what the scan before said went wrong besides
  for (auto start = std::chrono::steady_clock::now();;) {
    const CommandOutcome outcome = commands.Scan();
    // Devices a scan cut short did not ask would pass for gone.
    if (Interrupted()) return kExitSuccess;
    // Said when it changes, not at every scan.
    if (outcome.detail != troubles && !outcome.detail.empty()) err << outcome.detail << std::endl;
    troubles = outcome.detail;
    const auto scanned = std::chrono::system_clock::now();
    for (const WatchEvent& event : watch.Scanned(outcome, table)) {
      const std::string line = WatchLine(event, scanned);
      if (!(out << line << std::flush)) return kExitFailure;
      if (arguments.command) RunEventCommand(*arguments.command, event.kind, line, err);
    }
    start = std::max(start + interval, std::chrono::steady_clock::now());
    WaitUnlessInterrupted(start);
    if (Interrupted()) return kExitSuccess;
  }
}

// Having no usable adapter is told on `err` but does not change the exit code, since the listing
// itself succeeded.
int RunAdapters(std::ostream& out, std::ostream& err) {
  const std::vector<NetworkAdapter> adapters = ListNetworkAdapters();
  out << FormatAdapterList(adapters) << std::flush;
  if (UsableAdapters(adapters).empty()) err << messages::kNoUsableAdapter << '\n';
  return kExitSuccess;
}

int RunSet(const SetArguments& arguments, std::ostream& out, std::ostream& err) {
  DeviceRecord record;
  std::string dhcp;
  std::string deviceMac;
  std::vector<TypedCell> typed = {
      {arguments.serialNumberIsHex ? "--sn-hex" : "--sn", kColumnSerialNumber,
       arguments.serialNumber, &record.serialNumber, arguments.serialNumberIsHex},
      {"--dhcp", kColumnDhcp, arguments.dhcp, &dhcp},
      {"--static-ip", kColumnStaticIp, arguments.staticIp, &record.staticIp},
      {"--mac", kColumnMac, arguments.mac, &record.macAddress},
  };
  if (arguments.device) typed.push_back({"--device", kColumnMac, *arguments.device, &deviceMac});
  const std::vector<NetworkAdapter> known = ListNetworkAdapters();
  std::optional<Target> target;
  if (!arguments.device) target = ReadTarget(arguments.target, arguments.allDevices, known, err);
  const bool cellsAccepted = ReadTypedCells(typed, err);
  const bool broadcasting = arguments.allDevices || arguments.device.has_value();
  const auto adapters = ReadAdapters(arguments.adapters, known, broadcasting, err);
  auto reach = ReadReach(arguments.reach, err);
  if (!cellsAccepted || !(target || arguments.device) || !adapters || !reach) return kExitUsage;
  record.dhcpMode = DeviceTable::DhcpModeOf(dhcp);

  if (arguments.device)
    return SendToDeviceFound(deviceMac, record, *adapters, std::move(*reach), arguments.recorder,
                             arguments.timing, out, err);
  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier, kCommandWords, arguments.timing);
  commands.RecordChanges(arguments.recorder);
  const CommandOutcome outcome = commands.SendSettings(record, target->text, *adapters);
  return ReportSent(outcome, *target, !adapters->empty(), out, err);
}

int RunReboot(const RebootArguments& arguments, std::ostream& out, std::ostream& err) {
  std::string mac;
  std::vector<TypedCell> typed;
  // Without a typed MAC no cell is read, and RebootDevice is given nothing instead of an empty
  // string.
  if (arguments.mac) typed.push_back({"--mac", kColumnMac, *arguments.mac, &mac});
  const std::vector<NetworkAdapter> known = ListNetworkAdapters();
  const std::optional<Target> target =
      ReadTarget(arguments.target, arguments.allDevices, known, err);
  const bool cellsAccepted = ReadTypedCells(typed, err);
  // Adapters must be able to broadcast only when every device is addressed; for a single address
  // any adapter found will do.
  const auto adapters = ReadAdapters(arguments.adapters, known, arguments.allDevices, err);
  if (!cellsAccepted || !target || !adapters) return kExitUsage;

  DeviceTable table;  // devices that answer become rows; only the one asked counts
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier, kCommandWords, arguments.timing);
  commands.RecordChanges(arguments.recorder);
  // The optional view refers to the local `mac`, which outlives this call.
  const auto outcome = commands.RebootDevice(
      target->text, arguments.mac ? std::optional<std::string_view>(mac) : std::nullopt, *adapters);
  return ReportSent(outcome, *target, !adapters->empty(), out, err);
}

namespace {

// The whole file, or nothing with the reason.
std::optional<std::string> ReadWholeFile(const std::string& utf8Path, std::string& reason) {
  // Going through a u8string makes the path read as UTF-8. On Windows a plain string would be read
  // in the system's code page, and names outside it would not be found.
  const std::filesystem::path path(std::u8string(utf8Path.begin(), utf8Path.end()));
  // Binary mode keeps the bytes as they are, with no translation of line endings.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::error_code error;
    // Only chooses the wording. The form with an error code does not throw when the path cannot be
    // examined.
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
  const auto nameRefused = [&](std::size_t line, std::string_view reason) {
    err << arguments.planPath << ':' << line << ": " << reason << '\n';
  };
  const auto nothingSent = [&] {
    err << messages::kFormatError << " (nothing was sent)\n";
    return kExitUsage;
  };
  for (const PlanRefusal& refusal : plan.refusals) nameRefused(refusal.line, refusal.reason);
  const auto adapters = ReadScanAdapters(arguments.adapters, err);
  auto reach = ReadReach(arguments.reach, err);
  if (!plan.refusals.empty()) return nothingSent();
  if (!adapters || !reach) return kExitUsage;

  ApplyOptions options;
  options.batch.parallel = arguments.parallel;
  options.batch.silence = arguments.timing.silence;
  options.dryRun = arguments.dryRun;
  options.adapters = *adapters;
  options.reach = std::move(*reach);
  options.timing = arguments.timing;
  options.stopRequested = [] { return Interrupted(); };
  options.recorder = arguments.recorder;
  StreamNotifier notifier(err);
  std::optional<ProgressBar> bar;
  if (IsTerminal(2)) bar.emplace(err);
  const ApplyRun run =
      ApplyPlan(plan.devices, options, notifier, kApplyWords, bar ? &*bar : nullptr);
  if (bar) bar->Finish();

  if (run.networkFailure)
    err << messages::kFail << " (" << WayFailureWords(*run.networkFailure) << ")\n";
  if (!run.troubles.empty()) {
    std::string troubles;
    for (const WayFailure& trouble : run.troubles)
      troubles += (troubles.empty() ? "" : "; ") + WayFailureWords(trouble);
    err << troubles << '\n';
  }
  // Lines the scan showed to match several devices.
  if (!run.refusals.empty()) {
    for (const SharedMac& shared : run.refusals) nameRefused(shared.line, SharedMacWords(shared));
    return nothingSent();
  }
  out << FormatApplyTable(run) << std::flush;
  if (run.interrupted) err << messages::kApplyInterrupted << '\n';
  err << ApplySummary(run) << '\n';
  FileFailure reportFailure;
  if (arguments.reportPath &&
      !WriteWholeFile(*arguments.reportPath,
                      AsTextFile(FormatApplyReportJson(run), OutputFormat::kJson),
                      &reportFailure)) {
    err << FileFailureWords(reportFailure) << '\n';
    if (!run.interrupted) return kExitFailure;
  }
  if (run.interrupted) return kExitInterrupted;
  return AllApplied(run) ? kExitSuccess : kExitFailure;
}

}  // namespace brindlemoor::cli
