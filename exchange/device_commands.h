#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/address_range.h"
#include "exchange/change_recorder.h"
#include "exchange/command_exchange.h"
#include "exchange/command_outcome.h"
#include "exchange/exchange_observer.h"
#include "exchange/exchange_socket.h"
#include "exchange/notifier.h"
#include "exchange/range_sweep.h"
#include "exchange/scan_reach.h"
#include "network/network_adapters.h"
#include "protocol/device_record.h"
#include "table/device_table.h"

namespace brindlemoor {

// What a search for one device by its MAC found.
struct DeviceSearch {
  enum class Status {
    kFound,
    kAbsent,
    kSeenSeveralTimes,  // the MAC answered from more than one address or adapter
    kScanFailed,        // the network could not be used: `scan` says why
  };
  Status status = Status::kAbsent;
  // The rows showing the MAC, in table order: its live address and adapter
  // are where the device was seen.
  std::vector<std::size_t> rows;
  CommandOutcome scan;  // the scan that looked
};

// The commands of the tool, free of any window: which exchange each runs,
// with what, and what it tells the user.
class DeviceCommands {
 public:
  // Outcomes and notices are told in `words`.
  DeviceCommands(DeviceTable& table, Notifier& notifier, const CommandWords& words,
                 ExchangeTiming timing = {})
      : table_(table), notifier_(notifier), words_(words), timing_(timing) {}

  // Runs two discovery passes into a fresh list, out of every adapter that
  // can broadcast (or those chosen), and to the addresses of the ranges of
  // Reach(), each out of the adapter the routes choose for it; reports how
  // many devices were listed. When the network cannot be used, the list
  // stays as it was.
  CommandOutcome Scan();

  // Scans as Scan does, then looks for the rows whose MAC is `mac`, by
  // MacKey: found when exactly one row shows it.
  DeviceSearch FindDevice(std::string_view mac);

  // Sends a row's settings (as read when the command was asked for) to the
  // address its live cell shows, out of the adapter it was found through.
  // `before`, where known, is what the row showed before it was edited.
  CommandOutcome SetConfig(const RowSettings& row,
                           std::optional<SettingsValues> before = std::nullopt);

  // Asks the device of a row (as read when the command was asked for) to
  // restart, out of its adapter; only an answer carrying the row's MAC counts.
  CommandOutcome Reboot(const RowSettings& row);

  // Sends one settings record to one address and awaits that device's
  // result. It goes out of each of `through`; without any, a broadcast goes
  // out of every adapter that can broadcast (or those chosen) and a unicast
  // the way the system's routes choose. `before` is what the device held,
  // where known, for the record of the change.
  CommandOutcome SendSettings(const DeviceRecord& record, std::string_view target,
                              std::vector<NetworkAdapter> through = {},
                              std::optional<SettingsValues> before = std::nullopt);

  // Asks the device at `target` to restart, going out as SendSettings does.
  // A success only when that device answers: with `mac` where given (from
  // any address), else from the target address, or anyone after a
  // broadcast. A reply from the target carrying another MAC makes it fail,
  // naming both. Replies from other devices still become rows.
  CommandOutcome RebootDevice(std::string_view target, std::optional<std::string_view> mac,
                              std::vector<NetworkAdapter> through = {});

  // The adapters scans and broadcasts go out of from now on, in place of
  // every one that can broadcast.
  void ChooseAdapters(std::vector<NetworkAdapter> adapters) { chosen_ = std::move(adapters); }

  // Where scans look from now on, besides (or instead of) the broadcast.
  void Reach(ScanReach reach) { reach_ = std::move(reach); }

  // From now on, `observer` follows every exchange a command runs and may
  // stop it; a stopped scan skips the rest of its passes.
  void Observe(ExchangeObserver* observer) { observer_ = observer; }

  // From now on, every exchange a command runs appends its times here.
  void RecordExchangeTimes(std::vector<ExchangeTimes>* times) { times_ = times; }

  // From now on, `recorder` is told of every settings request and reboot
  // before it is sent and once it has ended.
  void RecordChanges(ChangeRecorder* recorder) { recorder_ = recorder; }

 private:
  // A request with the timing and observer every exchange of these commands has.
  ExchangeRequest Request() const;
  // The outcome of `facts` and `report` in words; tells the notices of the
  // report and keeps its times.
  CommandOutcome Told(CommandStatus status, CommandFacts facts, const ExchangeReport& report) const;
  // The adapters a broadcast goes out of: those chosen, or every one that can
  // broadcast right now.
  std::vector<NetworkAdapter> BroadcastAdapters() const;
  // The ranges of the reach, each with the adapter its route leads out of;
  // those no route leads to are told in `report`.
  std::vector<RangeLeg> RangeLegs(ExchangeReport& report) const;
  // The ways a command for `target` goes out of, as SendSettings says.
  std::vector<NetworkAdapter> WaysTo(std::string_view target,
                                     std::vector<NetworkAdapter> through) const;
  // What a reboot exchange came to, for the user.
  CommandOutcome RebootOutcome(const ExchangeRequest& request, const ExchangeReport& report,
                               const ReplyWatch& watch, std::string_view target,
                               std::optional<std::string_view> mac) const;
  // Tells the recorder how a change ended; a failure that is neither the
  // network's nor a stop is `failed`.
  void RecordOutcome(const ChangeFacts& facts, const CommandOutcome& outcome,
                     ChangeStatus failed) const;

  DeviceTable& table_;
  Notifier& notifier_;
  const CommandWords& words_;
  ExchangeTiming timing_;
  std::vector<ExchangeTimes>* times_ = nullptr;
  ExchangeObserver* observer_ = nullptr;
  ChangeRecorder* recorder_ = nullptr;
  std::vector<NetworkAdapter> chosen_;
  ScanReach reach_;
};

}  // namespace brindlemoor
