#pragma once

#include <string_view>

#include "exchange/device_commands.h"
#include "exchange/notifier.h"
#include "presenter/main_window_view.h"
#include "table/cell_editing.h"
#include "table/device_table.h"

namespace brindlemoor {

// The rules of the main window, shared by every window that shows it: which
// command runs when, how an open edit is settled first, where the cell
// editor goes, and what the user is told. A window forwards its events here
// and draws what the view is asked to show.
class MainWindowPresenter : private Notifier {
 public:
  MainWindowPresenter(MainWindowView& view, ExchangeTiming timing = {});

  DeviceTable& Table() { return table_; }

  // The three command buttons. An open edit is settled first; when it is
  // refused, the command does not run.
  void OnScan();
  void OnSetConfig();
  void OnReboot();

  // A double click on a cell (row -1: not on a row).
  void OnCellDoubleClick(int row, int column);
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
  void Notify(std::string_view message) override;
  // False when an open edit was refused.
  bool SettleEdit();
  void Report(const CommandOutcome& outcome);

  MainWindowView& view_;
  DeviceTable table_;
  DeviceCommands commands_;
  CellEditSession editSession_;
  bool refusalPending_ = false;
};

}  // namespace brindlemoor
