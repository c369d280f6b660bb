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
#include "presenter/command_runner.h"
#include "table/device_table.h"

namespace brindlemoor {

// Runs one command on a thread of its own over the network, so that the
// window's thread stays free (see RunningCommand).
class BackgroundCommand : public RunningCommand,
                          private ExchangeObserver,
                          private DeviceTableObserver,
                          private Notifier {
 public:
  using Command = std::function<CommandOutcome(DeviceCommands&)>;

  // Starts `command` at once.
  // The command's outcome and notices are told in `words`.
  BackgroundCommand(Command command, const CommandWords& words, ExchangeTiming timing = {});
  // Stops the command and waits for its thread.
  ~BackgroundCommand() override;
  BackgroundCommand(const BackgroundCommand&) = delete;
  BackgroundCommand& operator=(const BackgroundCommand&) = delete;

  void Stop() override { stop_ = true; }
  Update Take() override;
  Progress CurrentProgress() const override;

 private:
  // ExchangeObserver, on the command's thread.
  void OnRequestSent() override { ++requestsSent_; }
  void OnRangeRequestsSent(std::uint64_t sent, std::uint64_t total) override {
    rangeRequestsSent_ = sent;
    rangeRequestsTotal_ = total;
  }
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
  std::atomic<std::uint64_t> rangeRequestsSent_ = 0;
  std::atomic<std::uint64_t> rangeRequestsTotal_ = 0;
  std::atomic<std::chrono::steady_clock::rep> lastReplyTicks_ = 0;  // 0: none yet
  mutable std::mutex mutex_;                                        // guards pending_
  Update pending_;
  std::thread thread_;
};

// Runs each of the window's commands over the network, on a BackgroundCommand;
// their outcomes and notices are told in `words`.
class ExchangeCommandRunner : public CommandRunner {
 public:
  explicit ExchangeCommandRunner(const CommandWords& words, ExchangeTiming timing = {})
      : words_(words), timing_(timing) {}
  std::unique_ptr<RunningCommand> Start(WindowCommand command, ChangeRecorder* recorder) override;

 private:
  const CommandWords& words_;
  ExchangeTiming timing_;
};

}  // namespace brindlemoor
