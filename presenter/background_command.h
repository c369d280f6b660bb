#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "exchange/command_outcome.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_observer.h"
#include "exchange/notifier.h"
#include "table/device_table.h"

namespace brindlemoor {

// Runs one command on a thread of its own, so that the window's thread stays
// free to draw, to be moved and to take a Stop. The command works on a table
// of its own; the window's thread takes what it added with Take(), as often
// as it likes, and copies it into the table it shows.
class BackgroundCommand : private ExchangeObserver, private DeviceTableObserver, private Notifier {
 public:
  using Command = std::function<CommandOutcome(DeviceCommands&)>;

  // Starts `command` at once.
  // The command's outcome and notices are told in `words`.
  BackgroundCommand(Command command, const CommandWords& words, ExchangeTiming timing = {});
  // Stops the command and waits for its thread.
  ~BackgroundCommand() override;
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;

  // Ends the exchange at once, keeping what arrived; the command still ends
  // with its outcome.
  void Stop() { stop_ = true; }

  struct RowCopy {
    DeviceTable::Row cells;
    std::optional<NetworkAdapter> adapter;
  };
  // What happened since the last Take(), in order.
  struct Update {
    bool cleared = false;                   // the command emptied its list: before `rows`
    std::vector<RowCopy> rows;              // rows it added
    std::vector<std::string> notices;       // messages the user must see
    std::optional<CommandOutcome> outcome;  // once, when it has ended
  };
  Update Take();

  struct Progress {
    int requestsSent = 0;  // a scan's passes so far
    std::size_t rowsAdded = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReply;
  };
  Progress CurrentProgress() const;

 private:
  // ExchangeObserver, on the command's thread.
  void OnRequestSent() override { ++requestsSent_; }
  void OnReply(std::chrono::steady_clock::time_point arrived) override;
  bool StopRequested() const override { return stop_; }
  // DeviceTableObserver, on the command's thread.
  void OnRowsAppended(std::size_t first, std::size_t count) override;
  void OnCleared() override;
  void OnCellChanged(std::size_t, int) override {}
  // Notifier, on the command's thread.
  void Notify(std::string_view message) override;

  // The command's own; the window's table marks the conflicts.
  DeviceTable table_{DeviceTable::ConflictIndexing::kNone};
  DeviceCommands commands_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> requestsSent_ = 0;
  std::atomic<std::size_t> rowsAdded_ = 0;
  std::atomic<std::chrono::steady_clock::rep> lastReplyTicks_ = 0;  // 0: none yet
  mutable std::mutex mutex_;                                        // guards pending_
  Update pending_;
  std::thread thread_;
};

}  // namespace brindlemoor
