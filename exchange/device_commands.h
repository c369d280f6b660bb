#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "exchange/net_proc_app.h"
#include "exchange/notifier.h"
#include "exchange/send_device_command.h"
#include "table/device_table.h"

namespace brindlemoor {

// What a command tells the user when it is done.
struct CommandOutcome {
  std::string message;
  bool success = false;
  std::string detail;  // why a request could not be built, for interfaces that can say more
};

// The three commands of the tool on its device table, free of any window:
// which exchange each runs, with what, and what it tells the user.
class DeviceCommands {
 public:
  DeviceCommands(DeviceTable& table, Notifier& notifier, ExchangeTiming timing = {})
      : table_(table), notifier_(notifier), timing_(timing) {}

  // Clears the table and runs two discovery passes; reports how many devices
  // were listed. Not a success when a pass could not use the network.
  CommandOutcome Scan();

  // Sends the settings of the selected row to the address its live cell shows.
  CommandOutcome SetConfig(std::optional<std::size_t> selectedRow);

  // Asks the device of the selected row to restart. It counts as done when a
  // row was added or the device answered, from its address or with its MAC.
  CommandOutcome Reboot(std::optional<std::size_t> selectedRow);

  // From now on, every exchange a command runs appends its times here.
  void RecordExchangeTimes(std::vector<ExchangeTimes>* times) { times_ = times; }

 private:
  ExchangeContext Context(ReplyWatch* watch = nullptr) const {
    return {notifier_, timing_, watch, false, times_};
  }

  DeviceTable& table_;
  Notifier& notifier_;
  ExchangeTiming timing_;
  std::vector<ExchangeTimes>* times_ = nullptr;
};

}  // namespace brindlemoor
