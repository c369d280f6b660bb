#include "plan/plan_application.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <variant>

#include "exchange/device_commands.h"
#include "exchange/exchange_observer.h"
#include "protocol/device_record.h"
#include "protocol/ipv4_text.h"
#include "table/device_table.h"
#include "table/mac_key.h"

namespace brindlemoor {
namespace {

// The rows by their MAC text, in table order; a spreadsheet may have changed
// the case of the hexadecimal digits. Devices that share a MAC share a list.
using MacRows = std::unordered_map<std::string, std::vector<std::size_t>>;
MacRows RowsByMac(const DeviceTable& table) {
  MacRows rows;
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    rows[MacKey(table.Cell(row, kColumnMac))].push_back(row);
  }
  return rows;
}

// A line that cannot choose among the devices answering with its MAC: each
// by its live address and adapter, and whether the adapter tells them apart.
SharedMac SeveralDevices(const DeviceTable& table, const std::vector<std::size_t>& rows,
                         const PlannedDevice& planned) {
  SharedMac shared{planned.line, planned.mac, {}, false};
  std::vector<std::string> adapters;
  for (const std::size_t row : rows) {
    const NetworkAdapter* adapter = table.AdapterOf(row);
    adapters.push_back(adapter ? adapter->Describe() : "");
    shared.devices.push_back({table.Cell(row, kColumnLiveIp), adapters.back()});
  }
  // --adapter tells them apart only when each came through one of its own.
  std::sort(adapters.begin(), adapters.end());
  shared.adapterChooses = !adapters.front().empty() &&
                          std::adjacent_find(adapters.begin(), adapters.end()) == adapters.end();
  return shared;
}

// Those of `rows` found through `adapter`: a device does not move to another
// adapter, and a twin behind another one is not the device meant.
std::vector<std::size_t> RowsThrough(const DeviceTable& table, const MacRows& rowsByMac,
                                     std::string_view mac,
                                     const std::optional<NetworkAdapter>& adapter) {
  std::vector<std::size_t> through;
  const auto rows = rowsByMac.find(MacKey(mac));
  if (rows == rowsByMac.end()) return through;
  for (const std::size_t row : rows->second) {
    const NetworkAdapter* its = table.AdapterOf(row);
    if (adapter ? its && *its == *adapter : !its) through.push_back(row);
  }
  return through;
}

DeviceValues ValuesOf(const DeviceTable& table, std::size_t row) {
  return {table.Cell(row, kColumnSerialNumber), table.Cell(row, kColumnDhcp),
          table.Cell(row, kColumnStaticIp)};
}

// Lets a scan end as soon as the run is asked to stop.
class StopWatcher : public ExchangeObserver {
 public:
  explicit StopWatcher(const std::function<bool()>& stopRequested)
      : stopRequested_(stopRequested) {}
  bool StopRequested() const override { return stopRequested_ && stopRequested_(); }

 private:
  const std::function<bool()>& stopRequested_;
};

// Scans into `table`, adding the ways that failed to `troubles`; the failure
// when the network cannot be used.
std::optional<WayFailure> ScanInto(DeviceTable& table, const ApplyOptions& options,
                                   Notifier& notifier, const ApplyWords& words,
                                   std::vector<WayFailure>& troubles) {
  DeviceCommands commands(table, notifier, words.command, options.timing);
  commands.ChooseAdapters(options.adapters);
  commands.Reach(options.reach);
  StopWatcher watcher(options.stopRequested);
  commands.Observe(&watcher);
  const CommandOutcome outcome = commands.Scan();
  for (const WayFailure& trouble : outcome.facts.troubles) {
    if (std::find(troubles.begin(), troubles.end(), trouble) == troubles.end())
      troubles.push_back(trouble);
  }
  if (outcome.status == CommandStatus::kNetworkUnusable) return outcome.facts.networkFailure;
  return std::nullopt;
}

// The values `planned` asks of a device that holds `current`; nothing, with
// why, when a value it changes cannot be taken.
std::optional<DeviceValues> AskedOf(const PlannedDevice& planned, const DeviceValues& current,
                                    std::string& refusal) {
  struct Field {
    const PlannedCell PlannedDevice::*cell;
    std::string DeviceValues::*value;
  };
  constexpr std::array<Field, 3> kFields = {{
      {&PlannedDevice::serialNumber, &DeviceValues::serialNumber},
      {&PlannedDevice::dhcp, &DeviceValues::dhcp},
      {&PlannedDevice::staticIp, &DeviceValues::staticIp},
  }};
  DeviceValues asked;
  for (const Field& field : kFields) {
    PlanArgument argument = AskedOf(planned.*field.cell, current.*field.value);
    if (argument.cellText) {
      asked.*field.value = std::move(*argument.cellText);
    } else {
      refusal += (refusal.empty() ? "" : "; ") + argument.refusal;
    }
  }
  if (!refusal.empty()) return std::nullopt;
  return asked;
}

SettingsValues Settings(const DeviceValues& values) {
  return {values.serialNumber, values.dhcp, values.staticIp};
}

// How a delivery ended for the record of the change.
ChangeStatus ChangeStatusOf(const DeviceApplication& device, DeliveryResult delivery) {
  if (device.result == ApplyResult::kChanged) return ChangeStatus::kSuccess;
  switch (delivery) {
    case DeliveryResult::kRefused:
      return ChangeStatus::kRefused;
    case DeliveryResult::kNoAnswer:
      return ChangeStatus::kNoAnswer;
    case DeliveryResult::kNotSent:
      return ChangeStatus::kNotSent;
    case DeliveryResult::kInterrupted:
      return ChangeStatus::kInterrupted;
    case DeliveryResult::kAccepted:
      break;
  }
  return ChangeStatus::kNotVerified;
}

void Report(ApplyProgress* progress, ApplyStage stage, std::size_t done, std::size_t total) {
  if (progress) progress->OnProgress(stage, done, total);
}

// The devices of the plan that are to be sent their settings, each with its
// delivery and the change it makes.
struct Matched {
  std::vector<SettingsDelivery> deliveries;
  std::vector<std::size_t> deviceOf;  // the index in the run of each delivery's device
  std::vector<ChangeFacts> changes;   // one per delivery
};

// Finds each device of the plan among the rows of `found` by its MAC and
// settles those that need nothing sent (not found, as asked already, or
// asking what cannot be sent); the others get a delivery. A MAC shown by
// several rows is refused.
Matched MatchPlanToDevices(ApplyRun& run, const DeviceTable& found) {
  Matched matched;
  const auto rowsByMac = RowsByMac(found);
  for (std::size_t i = 0; i < run.devices.size(); ++i) {
    DeviceApplication& device = run.devices[i];
    const auto rows = rowsByMac.find(MacKey(device.planned.mac));
    if (rows == rowsByMac.end()) continue;  // not found
    if (rows->second.size() > 1) {
      run.refusals.push_back(SeveralDevices(found, rows->second, device.planned));
      continue;
    }
    const std::size_t row = rows->second.front();
    device.before = ValuesOf(found, row);
    device.liveIp = found.Cell(row, kColumnLiveIp);
    const NetworkAdapter* adapter = found.AdapterOf(row);
    if (adapter) device.adapter = adapter->Describe();
    device.asked = AskedOf(device.planned, *device.before, device.why.refusal);
    if (!device.asked) {
      device.result = ApplyResult::kFailed;
      device.why.kind = ApplyWhy::Kind::kValueRefused;
      continue;
    }
    device.why.refusal.clear();
    if (*device.before == *device.asked) {
      device.result = ApplyResult::kAlreadyAsAsked;
      continue;
    }
    // A mode the device shows but the tool never sends, kept by the plan.
    if (const CellArgument dhcp = ReadCellArgument(kColumnDhcp, device.asked->dhcp);
        !dhcp.cellText) {
      device.result = ApplyResult::kFailed;
      device.why.kind = ApplyWhy::Kind::kDhcpNotSendable;
      device.why.cellRefusal = dhcp.refusal;
      continue;
    }
    DeviceRecord record;
    record.serialNumber = device.asked->serialNumber;
    record.dhcpMode = DeviceTable::DhcpModeOf(device.asked->dhcp);
    record.staticIp = device.asked->staticIp;
    // The device's own MAC text, exactly as it sent it.
    record.macAddress = found.Cell(row, kColumnMac);
    const auto encoded = EncodeDeviceRecord(record);
    if (const auto* overflow = std::get_if<FieldOverflow>(&encoded)) {
      device.result = ApplyResult::kFailed;
      device.why.kind = ApplyWhy::Kind::kTooLong;
      device.why.overflow = *overflow;
      continue;
    }
    device.result = ApplyResult::kWouldChange;
    SettingsDelivery delivery;
    delivery.record = std::get<RecordBytes>(encoded);
    delivery.target = ParseIpv4Text(device.liveIp).value_or(0);
    delivery.requestedStaticAddress = ParseIpv4Text(record.staticIp);
    // Also for a device found through a range, which the adapter its route
    // chose leads to: one batch cannot hold the routes' own way, bound to
    // every address, beside the adapters' ways.
    if (adapter) delivery.adapter = *adapter;
    matched.deliveries.push_back(std::move(delivery));
    matched.deviceOf.push_back(i);
    matched.changes.push_back({ChangeAction::kApply, device.adapter, device.liveIp,
                               record.macAddress, Settings(*device.before),
                               Settings(*device.asked)});
  }
  return matched;
}

// Sends the matched devices their settings through settings_batch. When the
// network cannot be used at all, each is settled as not sent and nothing
// is returned.
std::optional<std::vector<DeliveryOutcome>> DeliverMatched(ApplyRun& run, const Matched& matched,
                                                           const ApplyOptions& options,
                                                           ApplyProgress* progress) {
  const std::size_t total = matched.deliveries.size();
  Report(progress, ApplyStage::kSending, 0, total);
  std::optional<WayFailure> failure;
  SettingsBatchOptions batch = options.batch;
  batch.stopRequested = options.stopRequested;
  std::vector<DeliveryOutcome> outcomes = DeliverSettings(
      matched.deliveries, batch,
      [&](std::size_t done) { Report(progress, ApplyStage::kSending, done, total); }, failure);
  if (!failure) return outcomes;
  run.networkFailure = failure;
  for (const std::size_t i : matched.deviceOf) {
    run.devices[i].result = ApplyResult::kFailed;
    run.devices[i].why.kind = ApplyWhy::Kind::kNothingSent;
  }
  return std::nullopt;
}

ApplyWhy NotSent(const std::optional<WayFailure>& failure) {
  ApplyWhy why;
  why.kind = ApplyWhy::Kind::kNotSent;
  why.failure = failure;
  return why;
}

// What a delivery came to when the run stopped before the check scan.
void SettleUnchecked(DeviceApplication& device, const DeliveryOutcome& outcome) {
  switch (outcome.result) {
    case DeliveryResult::kAccepted:
      device.result = ApplyResult::kNotVerified;
      return;
    case DeliveryResult::kInterrupted:
      device.result = ApplyResult::kInterrupted;
      return;
    case DeliveryResult::kRefused:
      device.result = ApplyResult::kFailed;
      device.why.kind = ApplyWhy::Kind::kRefused;
      return;
    case DeliveryResult::kNoAnswer:
      device.result = ApplyResult::kFailed;
      device.why.kind = ApplyWhy::Kind::kNoAnswerInterrupted;
      return;
    case DeliveryResult::kNotSent:
      break;
  }
  device.result = ApplyResult::kFailed;
  device.why = NotSent(outcome.failure);
}

// What a delivery came to by the check scan `after` (or its failure): a
// device whose answer was lost counts as changed when it shows the values
// asked for.
void SettleChecked(DeviceApplication& device, const DeliveryOutcome& outcome,
                   const SettingsDelivery& delivery, const DeviceTable& after,
                   const MacRows& rowsAfter, const std::optional<WayFailure>& scanFailure) {
  device.result = ApplyResult::kFailed;
  switch (outcome.result) {
    case DeliveryResult::kRefused:
      device.why.kind = ApplyWhy::Kind::kRefused;
      return;
    case DeliveryResult::kNotSent:
    case DeliveryResult::kInterrupted:  // not without a stop, which is settled unchecked
      device.why = NotSent(outcome.failure);
      return;
    case DeliveryResult::kAccepted:
    case DeliveryResult::kNoAnswer:
      break;
  }
  device.why.answered = outcome.result == DeliveryResult::kAccepted;
  const auto rows = RowsThrough(after, rowsAfter, device.planned.mac, delivery.adapter);
  if (scanFailure) {
    device.why.kind = ApplyWhy::Kind::kUncheckable;
    device.why.failure = scanFailure;
  } else if (rows.empty()) {
    device.why.kind = ApplyWhy::Kind::kNotSeenAfter;
  } else if (rows.size() > 1) {
    device.why.kind = ApplyWhy::Kind::kSeveralAfter;
    device.why.devicesAfter = rows.size();
  } else {
    device.after = ValuesOf(after, rows.front());
    if (*device.after != device.asked) {
      device.why.kind = ApplyWhy::Kind::kReportsOther;
    } else {
      device.result = ApplyResult::kChanged;
      if (!device.why.answered) device.why.kind = ApplyWhy::Kind::kTookEffectUnanswered;
    }
  }
}

// Scans again, unless a stop was asked for, and settles each delivery by
// what the scan shows; a check scan cut short proves nothing either way.
void VerifyDelivered(ApplyRun& run, const Matched& matched,
                     const std::vector<DeliveryOutcome>& outcomes, const ApplyOptions& options,
                     Notifier& notifier, const ApplyWords& words, ApplyProgress* progress) {
  const auto stopRequested = [&] { return options.stopRequested && options.stopRequested(); };
  DeviceTable after;
  std::optional<WayFailure> scanFailure;
  if (!stopRequested()) {
    Report(progress, ApplyStage::kVerifying, 0, 0);
    scanFailure = ScanInto(after, options, notifier, words, run.troubles);
  }
  run.interrupted = stopRequested();
  const auto rowsAfter = RowsByMac(after);
  for (std::size_t d = 0; d < matched.deviceOf.size(); ++d) {
    DeviceApplication& device = run.devices[matched.deviceOf[d]];
    if (run.interrupted) {
      SettleUnchecked(device, outcomes[d]);
    } else {
      SettleChecked(device, outcomes[d], matched.deliveries[d], after, rowsAfter, scanFailure);
    }
  }
}

// Tells the recorder how each change ended, by `resultOf` its delivery.
void RecordOutcomes(const ApplyOptions& options, const Matched& matched, Notifier& notifier,
                    const std::function<ChangeResult(std::size_t)>& resultOf) {
  if (!options.recorder) return;
  for (std::size_t d = 0; d < matched.changes.size(); ++d)
    options.recorder->Outcome(matched.changes[d], resultOf(d), notifier);
}

}  // namespace

ApplyRun ApplyPlan(const std::vector<PlannedDevice>& plan, const ApplyOptions& options,
                   Notifier& notifier, const ApplyWords& words, ApplyProgress* progress) {
  ApplyRun run;
  for (const PlannedDevice& planned : plan) {
    DeviceApplication device;
    device.planned = planned;
    // Until its device is found, the plan's own values: set against empty
    // cells, each reads as itself or is refused.
    std::string refusal;
    device.asked = AskedOf(planned, DeviceValues{}, refusal);
    run.devices.push_back(std::move(device));
  }

  Report(progress, ApplyStage::kScanning, 0, 0);
  DeviceTable found;
  run.networkFailure = ScanInto(found, options, notifier, words, run.troubles);
  if (run.networkFailure) return run;
  if (options.stopRequested && options.stopRequested()) {
    // The scan was cut short: no device is sent anything.
    run.interrupted = true;
    for (DeviceApplication& device : run.devices) device.result = ApplyResult::kInterrupted;
    return run;
  }

  const Matched matched = MatchPlanToDevices(run, found);
  if (!run.refusals.empty() || options.dryRun || matched.deliveries.empty()) return run;
  if (options.recorder)
    for (const ChangeFacts& change : matched.changes) options.recorder->Intent(change, notifier);

  const auto outcomes = DeliverMatched(run, matched, options, progress);
  if (!outcomes) {
    DeviceApplication unsent;
    unsent.why = NotSent(run.networkFailure);
    const std::string failure = words.why(unsent);
    RecordOutcomes(options, matched, notifier, [&](std::size_t) {
      return ChangeResult{ChangeStatus::kNotSent, failure};
    });
    return run;
  }
  VerifyDelivered(run, matched, *outcomes, options, notifier, words, progress);
  RecordOutcomes(options, matched, notifier, [&](std::size_t d) {
    const DeviceApplication& device = run.devices[matched.deviceOf[d]];
    return ChangeResult{ChangeStatusOf(device, (*outcomes)[d].result), words.why(device)};
  });
  return run;
}
bool AllApplied(const ApplyRun& run) {
  return !run.networkFailure && !run.interrupted &&
         std::none_of(run.devices.begin(), run.devices.end(), [](const DeviceApplication& d) {
           return d.result == ApplyResult::kFailed || d.result == ApplyResult::kNotFound;
         });
}

}  // namespace brindlemoor
