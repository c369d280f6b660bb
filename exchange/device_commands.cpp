#include "exchange/device_commands.h"

#include <algorithm>
#include <string>
#include <variant>

#include "exchange/route_choice.h"
#include "exchange/target_address.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "table/mac_key.h"

namespace brindlemoor {
namespace {

std::string Described(const std::vector<NetworkAdapter>& adapters) {
  std::string names;
  for (const NetworkAdapter& adapter : adapters)
    names += (names.empty() ? "" : ", ") + adapter.Describe();
  return names;
}

// For a device that did not answer: its address is on none of the networks
// the command went out to, or, where the routes chose the way, on none of
// this computer's.
std::optional<OffNetworkTarget> OffNetwork(const ExchangeRequest& request,
                                           std::string_view target) {
  const auto address = ParseIpv4Text(target);
  // A target that is not an IPv4 address, or is the limited broadcast, cannot be said to lie off a
  // network.
  if (!address || *address == kAllOnesAddress) return std::nullopt;
  if (request.adapters.empty()) {
    if (ClassifyTarget(*address, ListNetworkAdapters()).kind != TargetKind::kRouted)
      return std::nullopt;
  } else if (std::any_of(
                 request.adapters.begin(), request.adapters.end(),
                 [&](const NetworkAdapter& adapter) { return adapter.Contains(*address); })) {
    return std::nullopt;
  }
  return OffNetworkTarget{std::string(target), request.adapters};
}

// Drops the adapters that are down or gone now, telling of each once: a
// pass goes on through the others.
void KeepAdaptersStillUp(ExchangeRequest& request, ExchangeReport& report) {
  const std::vector<NetworkAdapter> now = ListNetworkAdapters();
  std::erase_if(request.adapters, [&](const NetworkAdapter& adapter) {
    const bool up = std::any_of(now.begin(), now.end(), [&](const NetworkAdapter& current) {
      // Name and address must both match, so an adapter that has since been given another address
      // counts as gone.
      return current.up && current.name == adapter.name && current.address == adapter.address;
    });
    const WayFailure trouble{WayStage::kAdapterDown, 0, adapter};
    // Scan may call this twice with the same report, so the search keeps a trouble from being
    // listed again.
    if (!up && std::find(report.troubles.begin(), report.troubles.end(), trouble) ==
                   report.troubles.end()) {
      report.troubles.push_back(trouble);
    }
    return !up;
  });
}

}  // namespace

std::vector<NetworkAdapter> DeviceCommands::BroadcastAdapters() const {
  return chosen_.empty() ? UsableAdapters(ListNetworkAdapters()) : chosen_;
}

// An adapter the caller names wins over everything else, then a broadcast takes the broadcast
// adapters. For any other target the empty list leaves the way to the system's routes.
std::vector<NetworkAdapter> DeviceCommands::WaysTo(std::string_view target,
                                                   std::vector<NetworkAdapter> through) const {
  if (!through.empty()) return through;
  if (target == kBroadcastTarget) return BroadcastAdapters();
  return {};
}

ExchangeRequest DeviceCommands::Request() const {
  ExchangeRequest request;
  request.timing = timing_;
  request.observer = observer_;
  return request;
}

// Commands end here, so notices are passed on and times appended in one place. It should run once
// per report: a second call would notify and append the same entries again.
CommandOutcome DeviceCommands::Told(CommandStatus status, CommandFacts facts,
                                    const ExchangeReport& report) const {
  for (const ExchangeNotice notice : report.notices) notifier_.Notify(words_.notice(notice));
  if (times_) times_->insert(times_->end(), report.times.begin(), report.times.end());
  facts.troubles = report.troubles;
  if (report.networkFailure) facts.networkFailure = report.networkFailure;
  CommandOutcome outcome{status, std::move(facts), {}, {}};
  // The words are built from outcome.facts because the parameter has just been moved from.
  outcome.message = words_.message(status, outcome.facts);
  outcome.detail = words_.detail(outcome.facts);
  return outcome;
}

std::vector<RangeLeg> DeviceCommands::RangeLegs(ExchangeReport& report) const {
  std::vector<RangeLeg> legs;
  if (reach_.ranges.empty()) return legs;
  const std::vector<NetworkAdapter> adapters = ListNetworkAdapters();
  for (const AddressRange& range : reach_.ranges) {
    // A range lies behind one router: the route to its first address is
    // the route to all of it.
    if (auto adapter = RouteAdapterTo(range.first, adapters)) {
      legs.push_back({range, std::move(*adapter)});
    } else {
      report.troubles.push_back({WayStage::kNoRoute, 0, std::nullopt, range.text, false});
    }
  }
  return legs;
}

CommandOutcome DeviceCommands::Scan() {
  ExchangeRequest request = Request();
  ExchangeReport report;
  if (reach_.broadcast) {
    request.adapters = BroadcastAdapters();
    // Listed just now, the usable ones are up; chosen ones may not be.
    if (!chosen_.empty()) KeepAdaptersStillUp(request, report);
  }
  request.ranges = RangeLegs(report);
  request.rangeRate = reach_.rate;
  const auto passUsesTheNetwork = [&] {
    return !request.adapters.empty() || !request.ranges.empty();
  };
  const WayFailure noAdapter{WayStage::kNoUsableAdapter};
  if (!passUsesTheNetwork()) {
    // Without a broadcast, the first range no route leads to tells why.
    const bool routeless = !reach_.broadcast && !report.troubles.empty();
    report.networkFailure = routeless ? report.troubles.front() : noAdapter;
    if (routeless) report.troubles.erase(report.troubles.begin());
  } else if (request.adapters.empty() && reach_.broadcast) {
    report.troubles.push_back(noAdapter);  // the ranges are asked all the same
  }
  std::size_t found = 0;
  if (!report.networkFailure) {
    ExchangeRequest firstPass = request;
    firstPass.clearTableOnceSent = true;
    found += RunDiscoveryPass(table_, firstPass, report);
  }
  const bool stopped = observer_ && observer_->StopRequested();
  if (!report.networkFailure && !stopped) {
    // An adapter may have gone down meanwhile; the others go on.
    KeepAdaptersStillUp(request, report);
    if (passUsesTheNetwork()) found += RunDiscoveryPass(table_, request, report);
  }
  // Said once, in place of a count that would only stand for "nothing heard".
  CommandFacts facts{CommandKind::kScan};
  facts.devicesFound = found;
  facts.unreadRanges = reach_.unread;
  return Told(report.networkFailure ? CommandStatus::kNetworkUnusable : CommandStatus::kSuccess,
              std::move(facts), report);
}

// Scans first, then compares MACs by their MacKey on both sides rather than by their text. The
// rows returned are indexes into the table as this scan left it, so they must be used before
// another scan clears it.
DeviceSearch DeviceCommands::FindDevice(std::string_view mac) {
  DeviceSearch search;
  search.scan = Scan();
  if (!search.scan.Succeeded()) {
    search.status = DeviceSearch::Status::kScanFailed;
    return search;
  }
  const std::string key = MacKey(mac);
  for (std::size_t row = 0; row < table_.RowCount(); ++row) {
    if (MacKey(table_.Cell(row, kColumnMac)) == key) search.rows.push_back(row);
  }
  search.status = search.rows.empty()       ? DeviceSearch::Status::kAbsent
                  : search.rows.size() == 1 ? DeviceSearch::Status::kFound
                                            : DeviceSearch::Status::kSeenSeveralTimes;
  return search;
}

CommandOutcome DeviceCommands::SetConfig(const RowSettings& row,
                                         std::optional<SettingsValues> before) {
  std::vector<NetworkAdapter> through;
  // The row's adapter, where it has one, fixes the way out; otherwise WaysTo decides from the
  // target.
  if (row.adapter) through.push_back(*row.adapter);
  return SendSettings(row.record, row.target, std::move(through), std::move(before));
}

CommandOutcome DeviceCommands::Reboot(const RowSettings& row) {
  std::vector<NetworkAdapter> through;
  if (row.adapter) through.push_back(*row.adapter);
  return RebootDevice(row.target, row.record.macAddress, std::move(through));
}

CommandOutcome DeviceCommands::SendSettings(const DeviceRecord& record, std::string_view target,
                                            std::vector<NetworkAdapter> through,
                                            std::optional<SettingsValues> before) {
  const auto encoded = EncodeDeviceRecord(record);
  // Encoding comes before the intent is recorded, so a value that does not fit leaves neither a
  // record nor a request behind.
  if (const auto* overflow = std::get_if<FieldOverflow>(&encoded)) {
    CommandFacts facts{CommandKind::kSet};
    facts.overflow = *overflow;
    return Told(CommandStatus::kRefusedInput, std::move(facts), {});
  }
  ExchangeRequest request = Request();
  ExchangeReport report;
  request.adapters = WaysTo(target, std::move(through));
  request.requestedStaticAddress = ParseIpv4Text(record.staticIp);
  const ChangeFacts change{
      ChangeAction::kSet,
      Described(request.adapters),
      std::string(target),
      record.macAddress,
      std::move(before),
      SettingsValues{record.serialNumber, std::to_string(record.dhcpMode), record.staticIp}};
  // Told before sending, so that the recorder knows of the change even if the program ends during
  // the exchange.
  if (recorder_) recorder_->Intent(change, notifier_);
  const int result = SendDeviceCommand(table_, target, CMD_SET_CONFIG,
                                       std::get<RecordBytes>(encoded), request, report);
  CommandFacts facts{CommandKind::kSet};
  CommandStatus status = CommandStatus::kNetworkUnusable;
  if (!report.networkFailure) {
    // Any result word but 0 counts as success. The off-network hint is worked out only for 0, when
    // the request did go out.
    status = result != 0 ? CommandStatus::kSuccess : CommandStatus::kFailed;
    if (result == 0) facts.offNetwork = OffNetwork(request, target);
  }
  const CommandOutcome outcome = Told(status, std::move(facts), report);
  RecordOutcome(change, outcome, ChangeStatus::kRefusedOrNoAnswer);
  return outcome;
}

CommandOutcome DeviceCommands::RebootDevice(std::string_view target,
                                            std::optional<std::string_view> mac,
                                            std::vector<NetworkAdapter> through) {
  ReplyWatch watch;
  if (mac) watch.awaited.mac = std::string(*mac);
  ExchangeRequest request = Request();
  ExchangeReport report;
  request.adapters = WaysTo(target, std::move(through));
  // The exchange reports through this pointer to a local, which is read again below. The row count
  // SendDeviceCommand returns is dropped, because the watch tells whether the awaited answer came.
  request.watch = &watch;
  const ChangeFacts change{
      ChangeAction::kReboot, Described(request.adapters),
      std::string(target),   mac ? std::optional<std::string>(*mac) : std::nullopt,
      std::nullopt,          std::nullopt};
  if (recorder_) recorder_->Intent(change, notifier_);
  SendDeviceCommand(table_, target, CMD_REBOOT, {}, request, report);
  const CommandOutcome outcome = RebootOutcome(request, report, watch, target, mac);
  RecordOutcome(change, outcome, ChangeStatus::kNoAnswer);
  return outcome;
}

// Causes are tried from the most certain down: a network failure, then the awaited answer, which
// wins even if another device was heard too. An answer from a different MAC is named only when a
// MAC was asked for; otherwise the target's network is checked.
CommandOutcome DeviceCommands::RebootOutcome(const ExchangeRequest& request,
                                             const ExchangeReport& report, const ReplyWatch& watch,
                                             std::string_view target,
                                             std::optional<std::string_view> mac) const {
  CommandFacts facts{CommandKind::kReboot};
  if (report.networkFailure) return Told(CommandStatus::kNetworkUnusable, std::move(facts), report);
  if (watch.answered) return Told(CommandStatus::kSuccess, std::move(facts), report);
  if (watch.otherMac && mac) {
    facts.otherDevice =
        OtherDeviceAnswered{std::string(target), *watch.otherMac, std::string(*mac)};
  } else {
    facts.offNetwork = OffNetwork(request, target);
  }
  return Told(CommandStatus::kFailed, std::move(facts), report);
}

// The caller passes in `failed` what a plain failure means for its command: kRefusedOrNoAnswer for
// settings, kNoAnswer for a restart.
void DeviceCommands::RecordOutcome(const ChangeFacts& facts, const CommandOutcome& outcome,
                                   ChangeStatus failed) const {
  if (!recorder_) return;
  ChangeStatus status = failed;
  if (outcome.status == CommandStatus::kSuccess) {
    status = ChangeStatus::kSuccess;
  } else if (outcome.status == CommandStatus::kNetworkUnusable) {
    // A stop request is looked at last, so it replaces only the plain failure: an answer that
    // arrived before the stop is still recorded as success, and an unsent request as kNotSent.
    status = ChangeStatus::kNotSent;
  } else if (observer_ && observer_->StopRequested()) {
    status = ChangeStatus::kInterrupted;
  }
  recorder_->Outcome(facts, {status, outcome.detail}, notifier_);
}

}  // namespace brindlemoor
