#include "exchange/device_commands.h"

#include <algorithm>
#include <string>
#include <variant>

#include "exchange/target_address.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/messages.h"
#include "table/mac_key.h"

namespace brindlemoor {
namespace {

CommandOutcome Outcome(CommandStatus status, std::string_view message, std::string detail = {}) {
  return {status, std::string(message), std::move(detail)};
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator = "; ") {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

std::string Described(const std::vector<NetworkAdapter>& adapters) {
  std::vector<std::string> names;
  for (const NetworkAdapter& adapter : adapters) names.push_back(adapter.Describe());
  return Joined(names, ", ");
}

// What the user needs to know besides the outcome: the ways that failed, and
// for a device that did not answer, that its address is on none of the
// networks the command went out to, or, where the routes chose the way, on
// none of this computer's.
std::string Details(const ExchangeContext& context, std::string_view target, bool answered) {
  std::vector<std::string> parts = context.troubles;
  const auto address = ParseIpv4Text(target);
  if (!answered && address && *address != kAllOnesAddress) {
    if (context.adapters.empty()) {
      if (ClassifyTarget(*address, ListNetworkAdapters()).kind == TargetKind::kRouted)
        parts.push_back(messages::NotOnAnyAdapterNetwork(target));
    } else if (std::none_of(
                   context.adapters.begin(), context.adapters.end(),
                   [&](const NetworkAdapter& adapter) { return adapter.Contains(*address); })) {
      parts.push_back(messages::NotOnAdapterNetwork(target, Described(context.adapters)));
    }
  }
  return Joined(parts);
}

// Drops the adapters that are down or gone now, telling of each once: a
// pass goes on through the others.
void KeepAdaptersStillUp(ExchangeContext& context) {
  const std::vector<NetworkAdapter> now = ListNetworkAdapters();
  std::erase_if(context.adapters, [&](const NetworkAdapter& adapter) {
    const bool up = std::any_of(now.begin(), now.end(), [&](const NetworkAdapter& current) {
      return current.up && current.name == adapter.name && current.address == adapter.address;
    });
    const std::string trouble = messages::AdapterDown(adapter.Describe());
    if (!up && std::find(context.troubles.begin(), context.troubles.end(), trouble) ==
                   context.troubles.end()) {
      context.troubles.push_back(trouble);
    }
    return !up;
  });
}

}  // namespace

std::vector<NetworkAdapter> DeviceCommands::BroadcastAdapters() const {
  return chosen_.empty() ? UsableAdapters(ListNetworkAdapters()) : chosen_;
}

std::vector<NetworkAdapter> DeviceCommands::WaysTo(std::string_view target,
                                                   std::vector<NetworkAdapter> through) const {
  if (!through.empty()) return through;
  if (target == kBroadcastTarget) return BroadcastAdapters();
  return {};
}

CommandOutcome DeviceCommands::Scan() {
  ExchangeContext context = Context();
  context.adapters = BroadcastAdapters();
  // Listed just now, the usable ones are up; chosen ones may not be.
  if (!chosen_.empty()) KeepAdaptersStillUp(context);
  if (context.adapters.empty()) {
    return Outcome(CommandStatus::kNetworkUnusable, messages::kNoUsableAdapter,
                   Joined(context.troubles));
  }
  context.clearTableOnceSent = true;
  int found = SendDeviceCommand(table_, kBroadcastTarget, CMD_DISCOVER, {}, context);
  context.clearTableOnceSent = false;
  const bool stopped = observer_ && observer_->StopRequested();
  if (!context.networkFailure && !stopped) {
    // An adapter may have gone down meanwhile; the others go on.
    KeepAdaptersStillUp(context);
    if (!context.adapters.empty()) {
      found += SendDeviceCommand(table_, kBroadcastTarget, CMD_DISCOVER, {}, context);
    }
  }
  // Said once, in place of a count that would only stand for "nothing heard".
  if (context.networkFailure) {
    return Outcome(CommandStatus::kNetworkUnusable, *context.networkFailure,
                   Joined(context.troubles));
  }
  return Outcome(CommandStatus::kSuccess, messages::DevicesFound(static_cast<unsigned>(found)),
                 Joined(context.troubles));
}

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
  if (const auto* overflow = std::get_if<FieldOverflow>(&encoded)) {
    return Outcome(CommandStatus::kRefusedInput, messages::kFormatError,
                   DescribeOverflow(*overflow));
  }
  ExchangeContext context = Context();
  context.adapters = WaysTo(target, std::move(through));
  context.requestedStaticAddress = ParseIpv4Text(record.staticIp);
  const ChangeFacts change{
      ChangeAction::kSet,
      Described(context.adapters),
      std::string(target),
      record.macAddress,
      std::move(before),
      SettingsValues{record.serialNumber, std::to_string(record.dhcpMode), record.staticIp}};
  if (recorder_) recorder_->Intent(change, notifier_);
  const int result =
      SendDeviceCommand(table_, target, CMD_SET_CONFIG, std::get<RecordBytes>(encoded), context);
  const CommandOutcome outcome =
      context.networkFailure
          ? Outcome(CommandStatus::kNetworkUnusable, messages::kFail, *context.networkFailure)
      : result != 0
          ? Outcome(CommandStatus::kSuccess, messages::kSuccess, Details(context, target, true))
          : Outcome(CommandStatus::kFailed, messages::kFail, Details(context, target, false));
  RecordOutcome(change, outcome, ChangeStatus::kRefusedOrNoAnswer);
  return outcome;
}

CommandOutcome DeviceCommands::RebootDevice(std::string_view target,
                                            std::optional<std::string_view> mac,
                                            std::vector<NetworkAdapter> through) {
  ReplyWatch watch;
  if (mac) watch.awaited.mac = std::string(*mac);
  ExchangeContext context = Context();
  context.adapters = WaysTo(target, std::move(through));
  context.watch = &watch;
  const ChangeFacts change{
      ChangeAction::kReboot, Described(context.adapters),
      std::string(target),   mac ? std::optional<std::string>(*mac) : std::nullopt,
      std::nullopt,          std::nullopt};
  if (recorder_) recorder_->Intent(change, notifier_);
  SendDeviceCommand(table_, target, CMD_REBOOT, {}, context);
  const CommandOutcome outcome = RebootOutcome(context, watch, target, mac);
  RecordOutcome(change, outcome, ChangeStatus::kNoAnswer);
  return outcome;
}

CommandOutcome DeviceCommands::RebootOutcome(const ExchangeContext& context,
                                             const ReplyWatch& watch, std::string_view target,
                                             std::optional<std::string_view> mac) {
  if (context.networkFailure) {
    return Outcome(CommandStatus::kNetworkUnusable, messages::kFail, *context.networkFailure);
  }
  if (watch.answered) {
    return Outcome(CommandStatus::kSuccess, messages::kRebootSuccess,
                   Details(context, target, true));
  }
  if (watch.otherMac && mac) {
    std::string detail = messages::AnotherDeviceAnswered(target, *watch.otherMac, *mac);
    if (const std::string more = Details(context, target, true); !more.empty())
      detail += "; " + more;
    return Outcome(CommandStatus::kFailed, messages::kFail, std::move(detail));
  }
  return Outcome(CommandStatus::kFailed, messages::kFail, Details(context, target, false));
}

void DeviceCommands::RecordOutcome(const ChangeFacts& facts, const CommandOutcome& outcome,
                                   ChangeStatus failed) const {
  if (!recorder_) return;
  ChangeStatus status = failed;
  if (outcome.status == CommandStatus::kSuccess) {
    status = ChangeStatus::kSuccess;
  } else if (outcome.status == CommandStatus::kNetworkUnusable) {
    status = ChangeStatus::kNotSent;
  } else if (observer_ && observer_->StopRequested()) {
    status = ChangeStatus::kInterrupted;
  }
  recorder_->Outcome(facts, {status, outcome.detail}, notifier_);
}

}  // namespace brindlemoor
