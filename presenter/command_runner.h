#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "exchange/change_recorder.h"
#include "exchange/command_outcome.h"
#include "network/network_adapters.h"
#include "table/device_table.h"

namespace brindlemoor {

// The commands the main window runs in the background. A scan asks the
// address ranges as the user wrote them, besides the broadcast; those that
// cannot be read are told with its outcome.
struct ScanCommand {
  std::vector<std::string> ranges;
};
// A row's settings as read at the press, and its values as the scan listed
// them, which the settings replace.
struct SetConfigCommand {
  RowSettings settings;
  SettingsValues before;
};
struct RebootCommand {
  RowSettings settings;
};
using WindowCommand = std::variant<ScanCommand, SetConfigCommand, RebootCommand>;

// One command running while the window's thread stays free to draw, to be
// moved and to take a Stop. The command works on a list of its own; the
// window's thread takes what it added with Take(), as often as it likes, and
// copies it into the table it shows. Destroying it stops the command and
// waits for it.
class RunningCommand {
 public:
  virtual ~RunningCommand() = default;

  // Ends the exchange at once, keeping what arrived; the command still ends
  // with its outcome.
  virtual void Stop() = 0;

  using RowCopy = DeviceTable::RowCopy;
  // What happened since the last Take(), in order.
  struct Update {
    bool cleared = false;                   // the command emptied its list: before `rows`
    std::vector<RowCopy> rows;              // rows it added
    std::vector<std::string> notices;       // messages the user must see
    std::optional<CommandOutcome> outcome;  // once, when it has ended
  };
  virtual Update Take() = 0;

  struct Progress {
    int requestsSent = 0;  // a scan's passes so far
    std::size_t rowsAdded = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReply;
    // The pass's requests to address ranges that have left, of how many.
    std::uint64_t rangeRequestsSent = 0;
    std::uint64_t rangeRequestsTotal = 0;
  };
  virtual Progress CurrentProgress() const = 0;
};

// Starts the window's commands: over the network in the program
// (ExchangeCommandRunner), as a test scripts them in the presenter's tests.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Starts `command` at once; a Set or Reboot tells `recorder`, when not
  // null, of each change it makes.
  virtual std::unique_ptr<RunningCommand> Start(WindowCommand command,
                                                ChangeRecorder* recorder) = 0;
};

}  // namespace brindlemoor
