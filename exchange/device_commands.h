#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/command_exchange.h"
#include "exchange/command_outcome.h"
#include "exchange/exchange_socket.h"
#include "exchange/notifier.h"
#include "protocol/device_record.h"
#include "table/device_table.h"

namespace brindlemoor {

// The commands of the tool, free of any window: which exchange each runs,
// with what, and what it tells the user.
class DeviceCommands {
 public:
  DeviceCommands(DeviceTable& table, Notifier& notifier, ExchangeTiming timing = {})
      : table_(table), notifier_(notifier), timing_(timing) {}

  // Runs two discovery passes into a fresh list; reports how many devices
  // were listed. When the network cannot be used, the list stays as it was.
  CommandOutcome Scan();

  // Sends the settings of the selected row to the address its live cell shows.
  CommandOutcome SetConfig(std::optional<std::size_t> selectedRow);

  // Asks the device of the selected row to restart.
  CommandOutcome Reboot(std::optional<std::size_t> selectedRow);

  // Sends one settings record to one address and awaits that device's result.
  CommandOutcome SendSettings(const DeviceRecord& record, std::string_view target);

  // Asks the device at `target` to restart. A success only when that device
  // answers: from the target address, with `mac` where given, or anyone after
  // a broadcast. Replies from other devices still become rows.
  CommandOutcome RebootDevice(std::string_view target, std::optional<std::string_view> mac);

  // From now on, every exchange a command runs appends its times here.
  void RecordExchangeTimes(std::vector<ExchangeTimes>* times) { times_ = times; }

 private:
  ExchangeContext Context() const {
    ExchangeContext context(notifier_, timing_);
    context.times = times_;
    return context;
  }

  DeviceTable& table_;
  Notifier& notifier_;
  ExchangeTiming timing_;
  std::vector<ExchangeTimes>* times_ = nullptr;
};

}  // namespace brindlemoor
