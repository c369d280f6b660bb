#include "presenter/background_command.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace brindlemoor {

BackgroundCommand::BackgroundCommand(Command command, const CommandWords& words,
                                     ExchangeTiming timing)
    : commands_(table_, *this, words, timing) {
  table_.SetObserver(this);
  commands_.Observe(this);
  // Started last, since the command may call back at once and needs both observers registered.
  thread_ = std::thread([this, command = std::move(command)] {
    CommandOutcome outcome = command(commands_);
    // Locked only once the command has returned: its callbacks take the same mutex, which one
    // thread cannot lock twice.
    const std::lock_guard lock(mutex_);
    pending_.outcome = std::move(outcome);
  });
}

BackgroundCommand::~BackgroundCommand() {
  Stop();
  // The thread uses the members, so it must end before they are destroyed.
  thread_.join();
}

BackgroundCommand::Update BackgroundCommand::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(pending_, Update{});
}

BackgroundCommand::Progress BackgroundCommand::CurrentProgress() const {
  Progress progress;
  progress.requestsSent = requestsSent_;
  progress.rowsAdded = rowsAdded_;
  progress.rangeRequestsSent = rangeRequestsSent_;
  progress.rangeRequestsTotal = rangeRequestsTotal_;
  if (const auto ticks = lastReplyTicks_.load(); ticks != 0) {
    progress.lastReply =
        std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
  }
  return progress;
}

void BackgroundCommand::OnReply(std::chrono::steady_clock::time_point arrived) {
  lastReplyTicks_ = arrived.time_since_epoch().count();
}

void BackgroundCommand::OnRowsAppended(std::size_t first, std::size_t count) {
  std::vector<RowCopy> rows;
  rows.reserve(count);
  for (std::size_t row = first; row < first + count; ++row) rows.push_back(table_.CopyOfRow(row));
  rowsAdded_ += count;
  const std::lock_guard lock(mutex_);
  pending_.rows.insert(pending_.rows.end(), std::make_move_iterator(rows.begin()),
                       std::make_move_iterator(rows.end()));
}

void BackgroundCommand::OnCleared() {
  rowsAdded_ = 0;
  const std::lock_guard lock(mutex_);
  pending_.cleared = true;
  // Rows not yet taken belong to the emptied list; later ones follow the flag, so the taker clears
  // first and then adds.
  pending_.rows.clear();
}

void BackgroundCommand::Notify(std::string_view message) {
  const std::lock_guard lock(mutex_);
  pending_.notices.emplace_back(message);
}

std::unique_ptr<RunningCommand> ExchangeCommandRunner::Start(WindowCommand command,
                                                             ChangeRecorder* recorder) {
  return std::make_unique<BackgroundCommand>(
      [recorder, command = std::move(command)](DeviceCommands& commands) {
        commands.RecordChanges(recorder);
        return std::visit(
            [&commands](const auto& asked) {
              using Asked = std::decay_t<decltype(asked)>;
              if constexpr (std::is_same_v<Asked, ScanCommand>) {
                // Read here, off the window's thread: it lists the adapters.
                commands.Reach(ReadScanReach(asked.ranges, ListNetworkAdapters(), false));
                return commands.Scan();
              } else if constexpr (std::is_same_v<Asked, SetConfigCommand>) {
                return commands.SetConfig(asked.settings, asked.before);
              } else {
                return commands.Reboot(asked.settings);
              }
            },
            command);
      },
      words_, timing_);
}

}  // namespace brindlemoor
