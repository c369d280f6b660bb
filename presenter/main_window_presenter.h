#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "exchange/device_commands.h"
#include "exchange/notifier.h"
#include "presenter/background_command.h"
#include "presenter/cell_editing.h"
#include "presenter/main_window_view.h"
#include "table/device_table.h"

namespace brindlemoor {

// Rows the window's table has room for from the start: a scan of up to this
// many devices never stops the window to move the table's storage.
inline constexpr std::size_t kRowsRoomed = 65536;
// How long a tick may spend showing rows: a burst of tens of thousands is
// spread over a few ticks, each short enough for the window to stay smooth.
inline constexpr std::chrono::milliseconds kTickRowBudget{15};

// Keys a window hands to the presenter while its device table has the focus.
enum class TableKey { kF2, kEnter };

// The rules of the main window, shared by every window that shows it: which
// command runs when, how an open edit is settled first, where the cell
// editor goes, and what the user is told. A window forwards its events here
// and draws what the view is asked to show.
class MainWindowPresenter {
 public:
  // Commands tell their outcomes in `words`.
  MainWindowPresenter(MainWindowView& view, const CommandWords& words, ExchangeTiming timing = {});
  ~MainWindowPresenter();
  MainWindowPresenter(const MainWindowPresenter&) = delete;
  MainWindowPresenter& operator=(const MainWindowPresenter&) = delete;

  DeviceTable& Table() { return table_; }

  // From now on, Set and Reboot tell `recorder` of each change they make.
  void RecordChanges(ChangeRecorder* recorder) { recorder_ = recorder; }

  // The three command buttons. An open edit is settled first; when it is
  // refused, the command does not run. Each runs in the background and ends
  // with its message; Scan, pressed while a scan runs, stops it.
  void OnScan();
  void OnSetConfig();
  void OnReboot();
  // Export: the table goes to a file the user chooses, in the form of the
  // command line's scan that the file's name or type asks for, written whole
  // or not at all. An open edit is settled first, as for the buttons; while
  // a command runs, the list is still changing and nothing is exported.
  void OnExport();
  // The window's tick while a command runs: rows arrived so far are shown,
  // the progress told, and an ended command reported.
  void OnTick();
  // The window closes: a running command is stopped and waited for.
  void OnClose();
  bool CommandRunning() const { return running_ != nullptr; }

  // A double click on a cell (row -1: not on a row).
  void OnCellDoubleClick(int row, int column);
  // A key pressed on the table: F2 opens the editor on the selected row's
  // first editable cell, and does nothing while no row is selected; Enter
  // keeps the meaning a dialog gives it. Returns whether the key was taken;
  // the window handles one that was not as it always does.
  bool OnTableKey(TableKey key);
  // Tab (kNext) or Shift+Tab (kPrevious) in the editor: the edit is
  // committed by the column's rule and the editor opens on the adjacent
  // editable cell of the same row; past the row's first or last editable
  // cell it stays closed. A refused text is reported and the editor closes
  // without moving; no button press waits behind a key, so none is dropped.
  void OnEditorTab(CellStep step);
  // The editor lost the focus, or Enter was pressed in it, or the table moved
  // under it (scrolled, window minimised): the edit is committed by the
  // column's rule.
  void OnEditorKillFocus();
  // Esc in the editor: the cell keeps its text.
  void OnEditorAbandon();
  bool IsEditing() const { return editSession_.IsEditing(); }

  // The press of a command button that took the focus from an edit that was
  // then refused does not run its command. A window asks this for each press
  // of a command button; true means the press is to be dropped. The window
  // calls ForgetRefusal once the input event that caused the refusal has
  // been handled.
  bool DropPressAfterRefusal();
  void ForgetRefusal() { refusalPending_ = false; }

 private:
  // False when an open edit was refused.
  bool SettleEdit();
  // Brings the cell into view and opens the editor over it, where the
  // column is editable.
  void OpenEditor(int row, int column);
  // Commits the open edit by the column's rule and closes the editor; a
  // refused text is reported, and drops the command button press that
  // follows when `refusalDropsPress`.
  CellEditSession::Commit CommitEdit(bool refusalDropsPress);
  void Report(const CommandOutcome& outcome);
  void Start(BackgroundCommand::Command command, CommandState state);
  void Finish(const CommandOutcome& outcome);
  void ShowScanProgress();

  MainWindowView& view_;
  DeviceTable table_;
  const CommandWords& words_;
  ExchangeTiming timing_;
  CellEditSession editSession_;
  bool refusalPending_ = false;
  std::unique_ptr<BackgroundCommand> running_;
  CommandState runningState_ = CommandState::kIdle;
  // Rows taken from the command and not shown yet, in the batches they came
  // in, from the first batch's nextWaitingRow_ on.
  std::deque<std::vector<BackgroundCommand::RowCopy>> waitingRows_;
  std::size_t nextWaitingRow_ = 0;
  // The ended command's outcome, reported once its rows are all shown.
  std::optional<CommandOutcome> endedWith_;
  bool inTick_ = false;  // a message box of a tick runs the window's loop, and ticks on
  ChangeRecorder* recorder_ = nullptr;
  // The values of each edited row as the scan listed them, for the record of
  // what a Set replaces.
  std::unordered_map<std::size_t, SettingsValues> listedValues_;
};

}  // namespace brindlemoor
