#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/change_recorder.h"
#include "presenter/cell_editing.h"
#include "presenter/command_runner.h"
#include "presenter/main_window_view.h"
#include "presenter/window_settings.h"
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
// and draws what the view is asked to show; `runner` runs the commands, and
// `settings` keeps the address ranges and the refresh from run to run.
class MainWindowPresenter {
 public:
  MainWindowPresenter(MainWindowView& view, std::unique_ptr<CommandRunner> runner,
                      WindowSettings& settings);
  ~MainWindowPresenter();
  MainWindowPresenter(const MainWindowPresenter&) = delete;
  MainWindowPresenter& operator=(const MainWindowPresenter&) = delete;

  DeviceTable& Table() { return table_; }

  // From now on, Set and Reboot tell `recorder` of each change they make.
  void RecordChanges(ChangeRecorder* recorder) { recorder_ = recorder; }

  // The window is up: it shows whether it refreshes by itself.
  void OnInitDialog();

  // The three command buttons. An open edit is settled first; when it is
  // refused, the command does not run. Each runs in the background and ends
  // with its message; Scan, pressed while a scan runs, stops it. A scan asks
  // the address ranges of the settings too; a running refresh is ended first.
  void OnScan();
  void OnSetConfig();
  void OnReboot();
  // Export: the table goes to a file the user chooses, in the form of the
  // command line's scan that the file's name or type asks for, written whole
  // or not at all. An open edit is settled first, as for the buttons; while
  // a command runs, the list is still changing and nothing is exported.
  void OnExport();
  // The ranges entry: the dialog edits the address ranges scans ask, and the
  // settings keep what it accepted, one range after another; ranges that
  // cannot be asked are refused in the dialog.
  void OnRanges();
  // The refresh entry: turns the scan every kRefreshInterval on or off, and
  // the settings keep the choice.
  void OnToggleRefresh();
  // The refresh timer: unless a command runs, scans again quietly. A device
  // listed already shows the values it answers with now, but in the row
  // being edited and in rows with edits not sent yet; a new device is added
  // at the end; no row goes, so that the selection stays where it was. Only
  // a refresh that cannot use the network tells of it, in the title.
  void OnRefreshTimer();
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
  // A command the user asked for runs, or a scan of theirs: not a refresh.
  bool Busy() const { return running_ && runningState_ != CommandState::kRefreshing; }
  // Ends a running refresh, keeping the rows it brought so far.
  void EndRefresh();
  // A row a refresh brought: the values of a device listed already, or a new one.
  void TakeRefreshed(RunningCommand::RowCopy&& row);
  // The ranges the settings keep, one by one.
  std::vector<std::string> Ranges() const;
  void Start(WindowCommand command, CommandState state);
  void Finish(const CommandOutcome& outcome);
  void ShowScanProgress();

  MainWindowView& view_;
  DeviceTable table_;
  std::unique_ptr<CommandRunner> runner_;
  WindowSettings& settings_;
  bool refresh_ = false;
  CellEditSession editSession_;
  bool refusalPending_ = false;
  std::unique_ptr<RunningCommand> running_;
  CommandState runningState_ = CommandState::kIdle;
  // Rows taken from the command and not shown yet, in the batches they came
  // in, from the first batch's nextWaitingRow_ on.
  std::deque<std::vector<RunningCommand::RowCopy>> waitingRows_;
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
