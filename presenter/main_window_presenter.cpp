#include "presenter/main_window_presenter.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "exchange/scan_reach.h"
#include "network/network_adapters.h"
#include "presenter/export_file.h"

namespace brindlemoor {

namespace {

SettingsValues ValuesOf(const DeviceTable& table, std::size_t row) {
  return {table.Cell(row, kColumnSerialNumber), table.Cell(row, kColumnDhcp),
          table.Cell(row, kColumnStaticIp)};
}

}  // namespace

MainWindowPresenter::MainWindowPresenter(MainWindowView& view,
                                         std::unique_ptr<CommandRunner> runner,
                                         WindowSettings& settings)
    : view_(view), runner_(std::move(runner)), settings_(settings), refresh_(settings.Refresh()) {
  table_.Reserve(kRowsRoomed);
}

void MainWindowPresenter::OnInitDialog() { view_.ShowRefresh(refresh_); }

std::vector<std::string> MainWindowPresenter::Ranges() const {
  return SplitRangeList(settings_.Ranges());
}

MainWindowPresenter::~MainWindowPresenter() = default;

void MainWindowPresenter::Report(const CommandOutcome& outcome) {
  view_.ShowNotice(WindowNotice::CommandWords(outcome.message, outcome.detail));
}

// True when no edit is open or the open one was not refused. A refusal sets refusalPending_ on the
// way through OnEditorKillFocus, and it is used up here so that it cannot swallow a later press as
// well.
bool MainWindowPresenter::SettleEdit() {
  if (!editSession_.IsEditing()) return true;
  OnEditorKillFocus();
  // The command that settled the edit is the press the refusal stops.
  return !DropPressAfterRefusal();
}

void MainWindowPresenter::OnScan() {
  if (Busy()) {
    if (runningState_ == CommandState::kScanning) running_->Stop();
    return;
  }
  if (!SettleEdit()) return;
  EndRefresh();
  Start(ScanCommand{Ranges()}, CommandState::kScanning);
}

void MainWindowPresenter::OnSetConfig() {
  if (Busy() || !SettleEdit()) return;
  EndRefresh();
  const auto row = view_.SelectedRow();
  if (!row) return view_.ShowNotice(WindowNotice::Of(WindowNotice::Kind::kSelectDevice));
  // The row as it stands at the press; the command works on a copy.
  const auto listed = listedValues_.find(*row);
  SettingsValues before = listed != listedValues_.end() ? listed->second : ValuesOf(table_, *row);
  Start(SetConfigCommand{table_.ReadRow(*row), std::move(before)}, CommandState::kSending);
}

void MainWindowPresenter::OnReboot() {
  if (Busy() || !SettleEdit()) return;
  EndRefresh();
  const auto row = view_.SelectedRow();
  if (!row) return view_.ShowNotice(WindowNotice::Of(WindowNotice::Kind::kSelectDevice));
  Start(RebootCommand{table_.ReadRow(*row)}, CommandState::kSending);
}

void MainWindowPresenter::OnExport() {
  if (Busy() || !SettleEdit()) return;
  EndRefresh();
  const std::optional<SaveChoice> choice = view_.AskSaveFileName(kExportFilters);
  if (!choice) return;
  FileFailure failure;
  if (!WriteExport(table_, *choice, &failure))
    view_.ShowNotice(WindowNotice::ExportFailed(failure));
}

void MainWindowPresenter::OnRanges() {
  if (!SettleEdit()) return;
  const auto typed = view_.AskRanges(Ranges(), [](std::string_view text) {
    return ReadScanReach(SplitRangeList(text), ListNetworkAdapters(), false).unread;
  });
  if (!typed) return;
  FileFailure failure;
  if (!settings_.SaveRanges(JoinRangeList(SplitRangeList(*typed)), &failure))
    view_.ShowNotice(WindowNotice::SettingNotSaved(failure));
}

void MainWindowPresenter::OnToggleRefresh() {
  refresh_ = !refresh_;
  view_.ShowRefresh(refresh_);
  if (!refresh_) EndRefresh();
  FileFailure failure;
  if (!settings_.SaveRefresh(refresh_, &failure))
    view_.ShowNotice(WindowNotice::SettingNotSaved(failure));
}

void MainWindowPresenter::OnRefreshTimer() {
  if (!refresh_ || running_) return;
  Start(ScanCommand{Ranges()}, CommandState::kRefreshing);
}

void MainWindowPresenter::EndRefresh() {
  if (!running_ || runningState_ != CommandState::kRefreshing) return;
  running_.reset();
  waitingRows_.clear();
  nextWaitingRow_ = 0;
  endedWith_.reset();
  runningState_ = CommandState::kIdle;
  view_.ShowCommandState(CommandState::kIdle);
}

void MainWindowPresenter::TakeRefreshed(RunningCommand::RowCopy&& row) {
  const NetworkAdapter* adapter = row.adapter ? &*row.adapter : nullptr;
  const auto listed = table_.RowOfDevice(row.cells[kColumnMac], row.cells[kColumnLiveIp], adapter);
  if (!listed) {
    table_.AddRowCopy(std::move(row.cells), adapter, row.range);
    return;
  }
  if (editSession_.IsEditing() && static_cast<std::size_t>(editSession_.Row()) == *listed) return;
  const auto edited = listedValues_.find(*listed);
  // Edits the user has not sent yet are theirs to send or drop.
  if (edited != listedValues_.end() && ValuesOf(table_, *listed) != edited->second) return;
  for (const int column : {kColumnSerialNumber, kColumnDhcp, kColumnStaticIp}) {
    if (table_.Cell(*listed, column) != row.cells[column])
      table_.SetCell(*listed, column, std::move(row.cells[column]));
  }
  if (edited != listedValues_.end()) edited->second = ValuesOf(table_, *listed);
}

void MainWindowPresenter::Start(WindowCommand command, CommandState state) {
  running_ = runner_->Start(std::move(command), recorder_);
  runningState_ = state;
  view_.ShowCommandState(state);
  if (state == CommandState::kScanning) ShowScanProgress();
}

void MainWindowPresenter::OnTick() {
  if (!running_ || inTick_) return;
  inTick_ = true;
  RunningCommand::Update update = running_->Take();
  // A refresh merges what it finds into the list as it stands.
  const bool refreshing = runningState_ == CommandState::kRefreshing;
  if (update.cleared && !refreshing) {
    table_.Clear();
    listedValues_.clear();
    waitingRows_.clear();
    nextWaitingRow_ = 0;
  }
  if (!update.rows.empty()) waitingRows_.push_back(std::move(update.rows));
  // Rows become visible in one batch per tick; a burst larger than a tick
  // should take is spread over the next ticks, so that the window keeps
  // turning.
  {
    const DeviceTable::AppendBatch batch(table_);
    const auto deadline = std::chrono::steady_clock::now() + kTickRowBudget;
    // The clock is read once per hundred rows, which take well under a millisecond.
    constexpr std::size_t kRowsBetweenClockReads = 100;
    for (std::size_t shown = 1; !waitingRows_.empty(); ++shown) {
      RunningCommand::RowCopy& row = waitingRows_.front()[nextWaitingRow_];
      if (refreshing) {
        TakeRefreshed(std::move(row));
      } else {
        table_.AddRowCopy(std::move(row.cells), row.adapter ? &*row.adapter : nullptr, row.range);
      }
      if (++nextWaitingRow_ == waitingRows_.front().size()) {
        waitingRows_.pop_front();
        nextWaitingRow_ = 0;
      }
      if (shown % kRowsBetweenClockReads == 0 && std::chrono::steady_clock::now() >= deadline)
        break;
    }
  }
  if (runningState_ == CommandState::kScanning) ShowScanProgress();
  // Told by the user's own commands; every refresh would tell them again.
  if (!refreshing) {
    for (const std::string& notice : update.notices)
      view_.ShowNotice(WindowNotice::CommandWords(notice));
  }
  inTick_ = false;
  if (update.outcome) endedWith_ = std::move(update.outcome);
  // The message comes once every row is shown.
  if (endedWith_ && waitingRows_.empty()) Finish(*std::exchange(endedWith_, std::nullopt));
}

void MainWindowPresenter::Finish(const CommandOutcome& outcome) {
  const bool refreshed = runningState_ == CommandState::kRefreshing;
  running_.reset();
  runningState_ = CommandState::kIdle;
  view_.ShowCommandState(CommandState::kIdle);
  if (refreshed) {
    std::optional<std::string> why;
    if (outcome.status == CommandStatus::kNetworkUnusable)
      why =
          outcome.detail.empty() ? outcome.message : outcome.message + " (" + outcome.detail + ")";
    view_.ShowRefreshFailure(why);
    return;
  }
  view_.ShowScanProgress(std::nullopt);
  Report(outcome);
}

void MainWindowPresenter::ShowScanProgress() {
  const RunningCommand::Progress progress = running_->CurrentProgress();
  std::optional<double> sinceLastReply;
  if (progress.lastReply) {
    sinceLastReply =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *progress.lastReply)
            .count();
  }
  view_.ShowScanProgress(ScanProgress{std::max(progress.requestsSent, 1), progress.rowsAdded,
                                      sinceLastReply, progress.rangeRequestsSent,
                                      progress.rangeRequestsTotal});
}

void MainWindowPresenter::OnClose() {
  // Destroying the command stops it and waits for it; its outcome is dropped without a message.
  running_.reset();
  waitingRows_.clear();
  nextWaitingRow_ = 0;
  endedWith_.reset();
  runningState_ = CommandState::kIdle;
}

void MainWindowPresenter::OnCellDoubleClick(int row, int column) { OpenEditor(row, column); }

bool MainWindowPresenter::OnTableKey(TableKey key) {
  switch (key) {
    case TableKey::kF2:
      if (const auto row = view_.SelectedRow()) {
        OpenEditor(static_cast<int>(*row), FirstEditableColumn());
      }
      return true;
    case TableKey::kEnter:
      break;
  }
  return false;
}

void MainWindowPresenter::OpenEditor(int row, int column) {
  if (row < 0 || static_cast<std::size_t>(row) >= table_.RowCount()) return;
  // A partly hidden cell is brought into view before its editor opens:
  // scrolling later would settle the new edit at once.
  view_.BringIntoView(row, column);
  const auto text = editSession_.Begin(table_, row, column);
  if (!text) return;
  // try_emplace keeps the values from the first opening. After edits from A to B and then to C,
  // the entry still says A.
  listedValues_.try_emplace(static_cast<std::size_t>(row), ValuesOf(table_, row));
  // Asked for only now, since bringing the cell into view may have moved it.
  const CellGeometry geometry = view_.GeometryOf(row, column);
  view_.ShowEditor(CellEditorRect(geometry.cell, geometry.columnWidth, geometry.listOrigin), *text);
}

CellEditSession::Commit MainWindowPresenter::CommitEdit(bool refusalDropsPress) {
  // Ends the session before the editor is hidden, so a focus loss caused by hiding it does not
  // commit a second time.
  const CellEditSession::Commit result = editSession_.Finish(table_, view_.EditorText());
  // Hidden before any message box, so that the focus coming back after it
  // finds no editor to leave again.
  view_.HideEditor();
  if (result != CellEditSession::Commit::kRefused) return result;
  // Before the message box, whose loop may deliver the press.
  if (refusalDropsPress) refusalPending_ = true;
  view_.ShowNotice(WindowNotice::Of(WindowNotice::Kind::kFormatError));
  return result;
}

void MainWindowPresenter::OnEditorKillFocus() {
  if (editSession_.IsEditing()) CommitEdit(true);
}

void MainWindowPresenter::OnEditorTab(CellStep step) {
  if (!editSession_.IsEditing()) return;
  // Row and target are read before the commit closes the editor. With no editable column left in
  // that direction, Tab still commits but opens nothing; after a refusal it does not move on.
  const int row = editSession_.Row();
  const std::optional<int> next = AdjacentEditableColumn(editSession_.Column(), step);
  if (CommitEdit(false) == CellEditSession::Commit::kAccepted && next) OpenEditor(row, *next);
}

void MainWindowPresenter::OnEditorAbandon() {
  // Abandoned before hiding, or the focus loss would commit the text.
  editSession_.Abandon();
  view_.HideEditor();
}

// Reads and clears the mark in one go, so one refusal drops at most one press.
bool MainWindowPresenter::DropPressAfterRefusal() {
  const bool drop = refusalPending_;
  refusalPending_ = false;
  return drop;
}

}  // namespace brindlemoor
