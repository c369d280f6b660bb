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
#include "res/cell_words.h"
#include "res/messages.h"
#include "table/device_table.h"
#include "table/mac_key.h"
#include "text/cp936_text.h"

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

// Why a line cannot choose among the devices answering with its MAC: each
// by its live address and adapter, and how to choose.
std::string SeveralDevices(const DeviceTable& table, const std::vector<std::size_t>& rows,
                           std::string_view mac) {
  std::vector<std::string> devices;
  std::vector<std::string> adapters;
  for (const std::size_t row : rows) {
    const NetworkAdapter* adapter = table.AdapterOf(row);
    adapters.push_back(adapter ? adapter->Describe() : "");
    devices.push_back(messages::DeviceThrough(table.Cell(row, kColumnLiveIp), adapters.back()));
  }
  // In an order of their own, not that of the replies.
  std::sort(devices.begin(), devices.end());
  // --adapter tells them apart only when each came through one of its own.
  std::sort(adapters.begin(), adapters.end());
  const bool apart = !adapters.front().empty() &&
                     std::adjacent_find(adapters.begin(), adapters.end()) == adapters.end();
  return messages::MacOfSeveralDevices(mac, devices, apart);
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

std::string Shown(const DeviceValues& values) {
  return "SN " + Cp936ToUtf8(values.serialNumber) + ", DHCP " + values.dhcp + ", STATIC IP " +
         Cp936ToUtf8(values.staticIp);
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

// Scans into `table`; the failure when the network cannot be used.
std::optional<std::string> ScanInto(DeviceTable& table, const ApplyOptions& options,
                                    Notifier& notifier, std::string& troubles) {
  DeviceCommands commands(table, notifier, options.timing);
  commands.ChooseAdapters(options.adapters);
  StopWatcher watcher(options.stopRequested);
  commands.Observe(&watcher);
  const CommandOutcome outcome = commands.Scan();
  if (!outcome.detail.empty() && troubles.find(outcome.detail) == std::string::npos)
    troubles += (troubles.empty() ? "" : "; ") + outcome.detail;
  if (outcome.status == CommandStatus::kNetworkUnusable) return outcome.message;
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
ChangeResult ChangeResultOf(const DeviceApplication& device, DeliveryResult delivery) {
  if (device.result == ApplyResult::kChanged) return {ChangeStatus::kSuccess, device.detail};
  switch (delivery) {
    case DeliveryResult::kRefused:
      return {ChangeStatus::kRefused, device.detail};
    case DeliveryResult::kNoAnswer:
      return {ChangeStatus::kNoAnswer, device.detail};
    case DeliveryResult::kNotSent:
      return {ChangeStatus::kNotSent, device.detail};
    case DeliveryResult::kInterrupted:
      return {ChangeStatus::kInterrupted, device.detail};
    case DeliveryResult::kAccepted:
      break;
  }
  return {ChangeStatus::kNotVerified, device.detail};
}

void Report(ApplyProgress* progress, ApplyStage stage, std::size_t done, std::size_t total) {
  if (progress) progress->OnProgress(stage, done, total);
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
      device.detail = "the device refused the settings";
      return;
    case DeliveryResult::kNoAnswer:
      device.result = ApplyResult::kFailed;
      device.detail = "no answer; interrupted before the check scan";
      return;
    case DeliveryResult::kNotSent:
      break;
  }
  device.result = ApplyResult::kFailed;
  device.detail = outcome.detail;
}

}  // namespace

ApplyRun ApplyPlan(const std::vector<PlannedDevice>& plan, const ApplyOptions& options,
                   Notifier& notifier, ApplyProgress* progress) {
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
  run.networkFailure = ScanInto(found, options, notifier, run.troubles);
  if (run.networkFailure) return run;
  const auto stopRequested = [&] { return options.stopRequested && options.stopRequested(); };
  if (stopRequested()) {
    // The scan was cut short: no device is sent anything.
    run.interrupted = true;
    for (DeviceApplication& device : run.devices) device.result = ApplyResult::kInterrupted;
    return run;
  }

  // Who gets which record, and through which adapter.
  std::vector<SettingsDelivery> deliveries;
  std::vector<std::size_t> deliveredDevice;
  std::vector<ChangeFacts> changes;  // one per delivery
  const auto rowsByMac = RowsByMac(found);
  for (std::size_t i = 0; i < run.devices.size(); ++i) {
    DeviceApplication& device = run.devices[i];
    const auto rows = rowsByMac.find(MacKey(device.planned.mac));
    if (rows == rowsByMac.end()) continue;  // not found
    if (rows->second.size() > 1) {
      run.refusals.push_back(
          {device.planned.line, SeveralDevices(found, rows->second, device.planned.mac)});
      continue;
    }
    const std::size_t row = rows->second.front();
    device.before = ValuesOf(found, row);
    device.liveIp = found.Cell(row, kColumnLiveIp);
    const NetworkAdapter* adapter = found.AdapterOf(row);
    if (adapter) device.adapter = adapter->Describe();
    device.asked = AskedOf(device.planned, *device.before, device.detail);
    if (!device.asked) {
      device.result = ApplyResult::kFailed;
      continue;
    }
    if (*device.before == *device.asked) {
      device.result = ApplyResult::kAlreadyAsAsked;
      continue;
    }
    // A mode the device shows but the tool never sends, kept by the plan.
    if (const CellArgument dhcp = ReadCellArgument(kColumnDhcp, device.asked->dhcp);
        !dhcp.cellText) {
      device.result = ApplyResult::kFailed;
      device.detail =
          "DHCP " + CellRefusalWords(*dhcp.refusal) + " to be sent, not " + device.asked->dhcp;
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
      device.detail = DescribeOverflow(*overflow);
      continue;
    }
    device.result = ApplyResult::kWouldChange;
    SettingsDelivery delivery;
    delivery.record = std::get<RecordBytes>(encoded);
    delivery.target = ParseIpv4Text(device.liveIp).value_or(0);
    delivery.requestedStaticAddress = ParseIpv4Text(record.staticIp);
    if (adapter) delivery.adapter = *adapter;
    deliveries.push_back(std::move(delivery));
    deliveredDevice.push_back(i);
    changes.push_back({ChangeAction::kApply, device.adapter, device.liveIp, record.macAddress,
                       Settings(*device.before), Settings(*device.asked)});
  }
  if (!run.refusals.empty() || options.dryRun || deliveries.empty()) return run;
  const auto recordOutcomes = [&](const std::function<ChangeResult(std::size_t)>& resultOf) {
    if (!options.recorder) return;
    for (std::size_t d = 0; d < changes.size(); ++d)
      options.recorder->Outcome(changes[d], resultOf(d), notifier);
  };
  if (options.recorder)
    for (const ChangeFacts& change : changes) options.recorder->Intent(change, notifier);

  Report(progress, ApplyStage::kSending, 0, deliveries.size());
  std::string failure;
  SettingsBatchOptions batch = options.batch;
  batch.stopRequested = options.stopRequested;
  const std::vector<DeliveryOutcome> outcomes = DeliverSettings(
      deliveries, batch,
      [&](std::size_t done) { Report(progress, ApplyStage::kSending, done, deliveries.size()); },
      failure);
  if (!failure.empty()) {
    run.networkFailure = failure;
    for (const std::size_t i : deliveredDevice) {
      run.devices[i].result = ApplyResult::kFailed;
      run.devices[i].detail = "nothing was sent";
    }
    recordOutcomes([&](std::size_t) { return ChangeResult{ChangeStatus::kNotSent, failure}; });
    return run;
  }

  DeviceTable after;
  std::optional<std::string> verifyFailure;
  if (!stopRequested()) {
    Report(progress, ApplyStage::kVerifying, 0, 0);
    verifyFailure = ScanInto(after, options, notifier, run.troubles);
  }
  // A check scan cut short proves nothing either way.
  run.interrupted = stopRequested();
  const auto rowsAfter = RowsByMac(after);
  for (std::size_t d = 0; d < deliveredDevice.size(); ++d) {
    DeviceApplication& device = run.devices[deliveredDevice[d]];
    if (run.interrupted) {
      SettleUnchecked(device, outcomes[d]);
      continue;
    }
    device.result = ApplyResult::kFailed;
    switch (outcomes[d].result) {
      case DeliveryResult::kRefused:
        device.detail = "the device refused the settings";
        continue;
      case DeliveryResult::kNotSent:
      case DeliveryResult::kInterrupted:  // not without a stop, which is settled above
        device.detail = outcomes[d].detail;
        continue;
      case DeliveryResult::kAccepted:
      case DeliveryResult::kNoAnswer:
        break;
    }
    const bool answered = outcomes[d].result == DeliveryResult::kAccepted;
    const auto rows = RowsThrough(after, rowsAfter, device.planned.mac, deliveries[d].adapter);
    if (verifyFailure) {
      device.detail = (answered ? "accepted; could not scan again to check: "
                                : "no answer; could not scan again to check: ") +
                      *verifyFailure;
    } else if (rows.empty()) {
      device.detail =
          answered ? "accepted, but did not answer the scan after" : "no answer, before or after";
    } else if (rows.size() > 1) {
      device.detail = messages::SeveralAnsweredAfter(rows.size());
    } else {
      device.after = ValuesOf(after, rows.front());
      if (*device.after == device.asked) {
        device.result = ApplyResult::kChanged;
        // Its answer was lost, but the device shows the values asked for.
        if (!answered) device.detail = "no answer to the settings, but they took effect";
      } else {
        device.detail = (answered ? "said success but reports " : "no answer; it reports ") +
                        Shown(*device.after);
      }
    }
  }
  recordOutcomes([&](std::size_t d) {
    return ChangeResultOf(run.devices[deliveredDevice[d]], outcomes[d].result);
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
