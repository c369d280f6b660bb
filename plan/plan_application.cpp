#include "plan/plan_application.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <variant>

#include "exchange/device_commands.h"
#include "protocol/device_record.h"
#include "protocol/ipv4_text.h"
#include "table/cp936_text.h"
#include "table/device_table.h"

namespace brindlemoor {
namespace {

// Each row by its MAC text; a spreadsheet may have changed the case of the
// hexadecimal digits.
std::unordered_map<std::string, std::size_t> RowsByMac(const DeviceTable& table) {
  std::unordered_map<std::string, std::size_t> rows;
  for (std::size_t row = 0; row < table.RowCount(); ++row) {
    rows.emplace(MacKey(table.Cell(row, kColumnMac)), row);
  }
  return rows;
}

DeviceValues ValuesOf(const DeviceTable& table, std::size_t row) {
  return {table.Cell(row, kColumnSerialNumber), table.Cell(row, kColumnDhcp),
          table.Cell(row, kColumnStaticIp)};
}

std::string Shown(const DeviceValues& values) {
  return "SN " + Cp936ToUtf8(values.serialNumber) + ", DHCP " + values.dhcp + ", STATIC IP " +
         Cp936ToUtf8(values.staticIp);
}

// Scans into `table`; the failure when the network cannot be used.
std::optional<std::string> ScanInto(DeviceTable& table, const ApplyOptions& options,
                                    Notifier& notifier, std::string& troubles) {
  DeviceCommands commands(table, notifier, options.timing);
  commands.ChooseAdapters(options.adapters);
  const CommandOutcome outcome = commands.Scan();
  if (!outcome.detail.empty() && troubles.find(outcome.detail) == std::string::npos)
    troubles += (troubles.empty() ? "" : "; ") + outcome.detail;
  if (outcome.status == CommandStatus::kNetworkUnusable) return outcome.message;
  return std::nullopt;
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
    case DeliveryResult::kAccepted:
      break;
  }
  return {ChangeStatus::kNotVerified, device.detail};
}

void Report(ApplyProgress* progress, ApplyStage stage, std::size_t done, std::size_t total) {
  if (progress) progress->OnProgress(stage, done, total);
}

}  // namespace

ApplyRun ApplyPlan(const std::vector<PlannedDevice>& plan, const ApplyOptions& options,
                   Notifier& notifier, ApplyProgress* progress) {
  ApplyRun run;
  for (const PlannedDevice& planned : plan) {
    DeviceApplication device;
    device.planned = planned;
    device.asked = {planned.serialNumber, planned.dhcp, planned.staticIp};
    run.devices.push_back(std::move(device));
  }

  Report(progress, ApplyStage::kScanning, 0, 0);
  DeviceTable found;
  run.networkFailure = ScanInto(found, options, notifier, run.troubles);
  if (run.networkFailure) return run;

  // Who gets which record, and through which adapter.
  std::vector<SettingsDelivery> deliveries;
  std::vector<std::size_t> deliveredDevice;
  std::vector<ChangeFacts> changes;  // one per delivery
  const auto rowsByMac = RowsByMac(found);
  for (std::size_t i = 0; i < run.devices.size(); ++i) {
    DeviceApplication& device = run.devices[i];
    const auto row = rowsByMac.find(MacKey(device.planned.mac));
    if (row == rowsByMac.end()) continue;  // not found
    device.before = ValuesOf(found, row->second);
    device.liveIp = found.Cell(row->second, kColumnLiveIp);
    const NetworkAdapter* adapter = found.AdapterOf(row->second);
    if (adapter) device.adapter = adapter->Describe();
    if (*device.before == device.asked) {
      device.result = ApplyResult::kAlreadyAsAsked;
      continue;
    }
    DeviceRecord record;
    record.serialNumber = device.asked.serialNumber;
    record.dhcpMode = DeviceTable::DhcpModeOf(device.asked.dhcp);
    record.staticIp = device.asked.staticIp;
    // The device's own MAC text, exactly as it sent it.
    record.macAddress = found.Cell(row->second, kColumnMac);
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
                       Settings(*device.before), Settings(device.asked)});
  }
  if (options.dryRun || deliveries.empty()) return run;
  const auto recordOutcomes = [&](const std::function<ChangeResult(std::size_t)>& resultOf) {
    if (!options.recorder) return;
    for (std::size_t d = 0; d < changes.size(); ++d)
      options.recorder->Outcome(changes[d], resultOf(d), notifier);
  };
  if (options.recorder)
    for (const ChangeFacts& change : changes) options.recorder->Intent(change, notifier);

  Report(progress, ApplyStage::kSending, 0, deliveries.size());
  std::string failure;
  const std::vector<DeliveryOutcome> outcomes = DeliverSettings(
      deliveries, options.batch,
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

  Report(progress, ApplyStage::kVerifying, 0, 0);
  DeviceTable after;
  const auto verifyFailure = ScanInto(after, options, notifier, run.troubles);
  const auto rowsAfter = RowsByMac(after);
  for (std::size_t d = 0; d < deliveredDevice.size(); ++d) {
    DeviceApplication& device = run.devices[deliveredDevice[d]];
    device.result = ApplyResult::kFailed;
    switch (outcomes[d].result) {
      case DeliveryResult::kRefused:
        device.detail = "the device refused the settings";
        continue;
      case DeliveryResult::kNotSent:
        device.detail = outcomes[d].detail;
        continue;
      case DeliveryResult::kAccepted:
      case DeliveryResult::kNoAnswer:
        break;
    }
    const bool answered = outcomes[d].result == DeliveryResult::kAccepted;
    const auto row = rowsAfter.find(MacKey(device.planned.mac));
    if (verifyFailure) {
      device.detail = (answered ? "accepted; could not scan again to check: "
                                : "no answer; could not scan again to check: ") +
                      *verifyFailure;
    } else if (row == rowsAfter.end()) {
      device.detail =
          answered ? "accepted, but did not answer the scan after" : "no answer, before or after";
    } else {
      device.after = ValuesOf(after, row->second);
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
  return !run.networkFailure &&
         std::none_of(run.devices.begin(), run.devices.end(), [](const DeviceApplication& d) {
           return d.result == ApplyResult::kFailed || d.result == ApplyResult::kNotFound;
         });
}

}  // namespace brindlemoor
