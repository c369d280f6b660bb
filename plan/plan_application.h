#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exchange/change_recorder.h"
#include "exchange/command_outcome.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_socket.h"
#include "exchange/notifier.h"
#include "exchange/settings_batch.h"
#include "exchange/way_failure.h"
#include "network/network_adapters.h"
#include "plan/plan_file.h"
#include "protocol/device_record.h"
#include "table/cell_validation.h"

namespace brindlemoor {

// The values a plan sets, as the bytes of their cells.
struct DeviceValues {
  std::string serialNumber;
  std::string dhcp;
  std::string staticIp;
  friend bool operator==(const DeviceValues&, const DeviceValues&) = default;
};

enum class ApplyResult {
  kChanged,         // sent, accepted, and the second scan shows the values asked for
  kAlreadyAsAsked,  // the device had the values already; nothing was sent
  kFailed,          // refused, silent, or not showing the values asked for afterwards
  kNotFound,        // no device with the plan's MAC answered the scan
  kWouldChange,     // a dry run: this device would be sent its values
  kNotVerified,     // accepted, but the run was interrupted before the check scan
  kInterrupted,     // the run was interrupted before its values were sent; nothing was sent
};

// Why a device ended as it did, as facts; the words come with ApplyWords.
struct ApplyWhy {
  enum class Kind {
    kNone,
    kValueRefused,          // a value of the plan cannot be taken: `refusal`
    kDhcpNotSendable,       // the DHCP mode asked is one the tool never sends: `cellRefusal`
    kTooLong,               // a value does not fit the record: `overflow`
    kNothingSent,           // the sending could not use the network at all
    kRefused,               // the device answered no
    kNoAnswerInterrupted,   // no answer, and the run stopped before the check scan
    kNotSent,               // its way could not be opened or sent through: `failure`
    kUncheckable,           // the check scan could not use the network: `failure`
    kNotSeenAfter,          // the device did not answer the check scan
    kSeveralAfter,          // `devicesAfter` devices answered the check with its MAC
    kTookEffectUnanswered,  // its answer was lost, but it shows the values asked for
    kReportsOther,          // it shows other values than those asked for afterwards
  };
  Kind kind = Kind::kNone;
  bool answered = false;  // the device answered the settings (accepted them)
  std::string refusal{};  // UTF-8, in the words of the column's rules
  std::optional<CellRefusal> cellRefusal{};
  std::optional<FieldOverflow> overflow{};
  std::optional<WayFailure> failure{};
  std::size_t devicesAfter = 0;
};

// What became of one device of the plan.
struct DeviceApplication {
  PlannedDevice planned;
  // What the plan asks: the device's own value where the plan shows it as the
  // scan did. Nothing when the plan gives a value the column cannot take.
  std::optional<DeviceValues> asked;
  std::optional<DeviceValues> before;  // as the first scan found it
  std::optional<DeviceValues> after;   // as the second scan found it
  std::string liveIp;
  std::string adapter;  // the adapter it was found through, described
  ApplyResult result = ApplyResult::kNotFound;
  ApplyWhy why;
};

// A line of the plan whose MAC several devices answered the scan with.
struct SharedMac {
  std::size_t line = 0;
  std::string mac;  // as the plan gives it
  struct Device {
    std::string liveIp;
    std::string adapter;  // described; empty for none
  };
  std::vector<Device> devices;
  // Each answered through an adapter of its own, so that naming one chooses.
  bool adapterChooses = false;
};

// The words ApplyPlan tells notices and the record of changes in; the
// programs give them.
struct ApplyWords {
  CommandWords command;
  std::string (*why)(const DeviceApplication& device);
};

// The parts of a run, for a progress display.
enum class ApplyStage { kScanning, kSending, kVerifying };

class ApplyProgress {
 public:
  virtual ~ApplyProgress() = default;
  // `done` of `total` devices; both 0 while a scan runs.
  virtual void OnProgress(ApplyStage stage, std::size_t done, std::size_t total) = 0;
};

struct ApplyOptions {
  SettingsBatchOptions batch;
  bool dryRun = false;
  // The adapters the scans go out of; none for every one that can broadcast.
  std::vector<NetworkAdapter> adapters;
  // Where the scans look besides the broadcast, or instead of it.
  ScanReach reach;
  ExchangeTiming timing;
  // When set, asked while the run goes on: once it says stop, nothing more
  // is sent, the answers already due are awaited and the check scan is
  // skipped.
  std::function<bool()> stopRequested;
  // Told of each device sent its settings: before the sending, and once
  // checked or failed.
  ChangeRecorder* recorder = nullptr;
};

struct ApplyRun {
  std::vector<DeviceApplication> devices;  // in the plan's order
  // Why a scan or the sending could not use the network at all; then no
  // result stands but those before it.
  std::optional<WayFailure> networkFailure;
  std::vector<WayFailure> troubles;  // ways that failed while others worked
  bool interrupted = false;          // a stop was asked for; the results stand as far as they got
  // Lines whose MAC several devices answered with; while there are any,
  // nothing was sent.
  std::vector<SharedMac> refusals;
};

// Scans, sends each device of the plan whose values differ its record (many
// at once), scans again and checks that each shows the values asked for. A
// dry run stops after the first scan and sends nothing.
ApplyRun ApplyPlan(const std::vector<PlannedDevice>& plan, const ApplyOptions& options,
                   Notifier& notifier, const ApplyWords& words, ApplyProgress* progress = nullptr);

// True when every device changed, already was as asked or would change, and
// the run was not interrupted.
bool AllApplied(const ApplyRun& run);

}  // namespace brindlemoor
