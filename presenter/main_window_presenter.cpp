#include "presenter/main_window_presenter.h"

#include "res/messages.h"

namespace brindlemoor {

MainWindowPresenter::MainWindowPresenter(MainWindowView& view, ExchangeTiming timing)
    : view_(view), commands_(table_, *this, timing) {}

void MainWindowPresenter::Notify(std::string_view message) { view_.ShowMessage(message, {}); }

void MainWindowPresenter::Report(const CommandOutcome& outcome) {
  view_.ShowMessage(outcome.message, outcome.detail);
}

bool MainWindowPresenter::SettleEdit() {
  if (!editSession_.IsEditing()) return true;
  OnEditorKillFocus();
  // The command that settled the edit is the press the refusal stops.
  return !DropPressAfterRefusal();
}

void MainWindowPresenter::OnScan() {
  if (!SettleEdit()) return;
  view_.SetBusy(true);
  const CommandOutcome outcome = commands_.Scan();
  view_.SetBusy(false);
  Report(outcome);
}

void MainWindowPresenter::OnSetConfig() {
  if (!SettleEdit()) return;
  Report(commands_.SetConfig(view_.SelectedRow()));
}

void MainWindowPresenter::OnReboot() {
  if (!SettleEdit()) return;
  Report(commands_.Reboot(view_.SelectedRow()));
}

void MainWindowPresenter::OnCellDoubleClick(int row, int column) {
  if (row < 0 || static_cast<std::size_t>(row) >= table_.RowCount()) return;
  // A partly hidden cell is brought into view before its editor opens:
  // scrolling later would settle the new edit at once.
  view_.BringIntoView(row, column);
  const auto text = editSession_.Begin(table_, row, column);
  if (!text) return;
  const CellGeometry geometry = view_.GeometryOf(row, column);
  view_.ShowEditor(CellEditorRect(geometry.cell, geometry.columnWidth, geometry.listOrigin), *text);
}

void MainWindowPresenter::OnEditorKillFocus() {
  if (!editSession_.IsEditing()) return;
  const CellEditSession::Commit result = editSession_.Finish(table_, view_.EditorText());
  // Hidden before any message box, so that the focus coming back after it
  // finds no editor to leave again.
  view_.HideEditor();
  if (result != CellEditSession::Commit::kRefused) return;
  refusalPending_ = true;
  view_.ShowMessage(messages::kFormatError, {});
}

void MainWindowPresenter::OnEditorAbandon() {
  editSession_.Abandon();
  view_.HideEditor();
}

bool MainWindowPresenter::DropPressAfterRefusal() {
  const bool drop = refusalPending_;
  refusalPending_ = false;
  return drop;
}

}  // namespace brindlemoor
