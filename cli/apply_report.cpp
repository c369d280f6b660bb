/*
 * Turns the outcome of an apply run into an aligned table, a one-line summary and a JSON report.
 * All three walk the same list of devices and take their result words from ApplyResultWords. Cell
 * text held in code page 936 goes through Text before it is shown, and DetailOf and ValuesJson
 * prepare the parts that depend on which values a device has.
 */
#include "cli/apply_report.h"

#include <array>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/table_format.h"
#include "res/apply_words.h"
#include "table/device_columns.h"
#include "table/device_table.h"
#include "text/control_characters.h"
#include "text/cp936_text.h"

namespace brindlemoor {
namespace {

// Fixes the order in which ApplySummary names the results. A result missing from this list would
// drop out of the summary silently, so a new one has to be added here.
constexpr std::array kResultsInOrder = {ApplyResult::kChanged,     ApplyResult::kNotVerified,
                                        ApplyResult::kWouldChange, ApplyResult::kAlreadyAsAsked,
                                        ApplyResult::kFailed,      ApplyResult::kNotFound,
                                        ApplyResult::kInterrupted};

// Conversion comes first, so the replacement works on the UTF-8 text that is written out.
std::string Text(std::string_view cp936) { return ReplaceControlCharacters(Cp936ToUtf8(cp936)); }

// The report names the columns as the English table heads them.
std::string_view Heading(int column) { return DeviceColumnsFor(kLanguageEnglish)[column].heading; }

// "SN A → B; STATIC IP x → y": the values that differ.
std::string Changes(const DeviceValues& before, const DeviceValues& asked) {
  // Ties a column, for its heading, to the member of DeviceValues that holds its value, so one
  // loop can compare them all.
  struct Field {
    int column;
    std::string DeviceValues::*value;
  };
  constexpr std::array<Field, 3> kFields = {{{kColumnSerialNumber, &DeviceValues::serialNumber},
                                             {kColumnDhcp, &DeviceValues::dhcp},
                                             {kColumnStaticIp, &DeviceValues::staticIp}}};
  std::string changes;
  for (const Field& field : kFields) {
    // Compares the stored bytes, before conversion for display. If only dhcp and staticIp differ,
    // the serial number is passed over and two parts come out, joined by one "; ".
    if (before.*field.value == asked.*field.value) continue;
    if (!changes.empty()) changes += "; ";
    changes += std::string(Heading(field.column)) + " " + Text(before.*field.value) + " → " +
               Text(asked.*field.value);
  }
  return changes;
}

std::string DetailOf(const DeviceApplication& device) {
  // The old and new values are listed just for these results. Any other result shows only its
  // reason, so that a failed device does not read as if its values had changed.
  const bool changing = device.result == ApplyResult::kChanged ||
                        device.result == ApplyResult::kNotVerified ||
                        device.result == ApplyResult::kWouldChange;
  std::string detail =
      changing && device.before && device.asked ? Changes(*device.before, *device.asked) : "";
  // The reason stands alone when no changes are listed and goes in brackets after them otherwise.
  // Both tests of detail.empty() are made before anything is appended, so the brackets stay
  // paired.
  if (const std::string why = ApplyWhyWords(device); !why.empty()) {
    detail +=
        (detail.empty() ? "" : " (") + ReplaceControlCharacters(why) + (detail.empty() ? "" : ")");
  }
  return detail;
}

nlohmann::ordered_json ValuesJson(const std::optional<DeviceValues>& values) {
  // Missing values become a JSON null, so the key is still present for programs that read the
  // report.
  if (!values) return nullptr;
  return {{"sn", Text(values->serialNumber)},
          {"dhcp", values->dhcp},
          {"static_ip", Text(values->staticIp)}};
}

}  // namespace

std::string FormatApplyTable(const ApplyRun& run) {
  std::vector<std::vector<std::string>> lines{{"LINE", std::string(Heading(kColumnMac)),
                                               std::string(Heading(kColumnLiveIp)), "RESULT",
                                               "DETAIL"}};
  for (const DeviceApplication& device : run.devices) {
    lines.push_back({std::to_string(device.planned.line), Text(device.planned.mac), device.liveIp,
                     std::string(ApplyResultWords(device.result)), DetailOf(device)});
  }
  return FormatAligned(lines);
}

// A run without devices gives an empty string.
std::string ApplySummary(const ApplyRun& run) {
  std::string summary;
  for (const ApplyResult result : kResultsInOrder) {
    const auto count =
        std::count_if(run.devices.begin(), run.devices.end(),
                      [&](const DeviceApplication& d) { return d.result == result; });
    if (count == 0) continue;
    if (!summary.empty()) summary += ", ";
    summary += std::to_string(count) + " " + std::string(ApplyResultWords(result));
  }
  return summary;
}

std::string FormatApplyReportJson(const ApplyRun& run) {
  // Created as an empty array and an empty object, so a run without devices reports [] and {}
  // rather than null.
  auto devices = nlohmann::ordered_json::array();
  auto summary = nlohmann::ordered_json::object();
  for (const DeviceApplication& device : run.devices) {
    devices.push_back({{"line", device.planned.line},
                       {"mac", Text(device.planned.mac)},
                       {"live_ip", device.liveIp},
                       {"adapter", device.adapter},
                       {"result", ApplyResultWords(device.result)},
                       {"detail", ReplaceControlCharacters(ApplyWhyWords(device))},
                       {"before", ValuesJson(device.before)},
                       {"asked", ValuesJson(device.asked)},
                       {"after", ValuesJson(device.after)}});
    const std::string key(ApplyResultWords(device.result));
    // An absent key counts as 0: two failed devices take it to 1 and then 2. Keys stand in the
    // order the results first occur, not in that of kResultsInOrder.
    summary[key] = summary.value(key, 0) + 1;
  }
  nlohmann::ordered_json report{{"devices", std::move(devices)}, {"summary", std::move(summary)}};
  // This key and the next are added only when they apply, so readers must accept their absence.
  if (run.networkFailure) report["network_failure"] = WayFailureWords(*run.networkFailure);
  if (run.interrupted) report["interrupted"] = true;
  // By default dump throws on a string that is not valid UTF-8, so text in code page 936 has to be
  // converted before it is put in the report.
  return report.dump(2) + '\n';
}

}  // namespace brindlemoor
