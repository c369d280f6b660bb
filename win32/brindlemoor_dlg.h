#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <optional>
#include <string>

#include "exchange/exchange_socket.h"
#include "presenter/main_window_presenter.h"
#include "res/window_words.h"
#include "table/device_table.h"

namespace brindlemoor::win32 {

// The main window (template 102): the device table, its in-place cell editor
// and the Scan, Set and Reboot buttons. It draws and forwards events; the
// presenter decides.
class CBrindlemoorDlg : private WordingWindowView, private DeviceTableObserver {
 public:
  // `settings` keeps the address ranges and the refresh; it outlives the window.
  CBrindlemoorDlg(HINSTANCE instance, int language, WindowSettings& settings,
                  ExchangeTiming timing = {});
  ~CBrindlemoorDlg() override;
  CBrindlemoorDlg(const CBrindlemoorDlg&) = delete;
  CBrindlemoorDlg& operator=(const CBrindlemoorDlg&) = delete;

  // Runs the window until it closes.
  INT_PTR DoModal();

  // Set and Reboot tell `recorder` of each change they make.
  void RecordChanges(ChangeRecorder* recorder) { presenter_.RecordChanges(recorder); }

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnControlMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallOriginal(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

  void OnInitDialog();
  void ApplyButtonCaptions();
  void SetupDeviceTable();
  void AddExportEntry();
  void AddRangesEntries();
  void AddAboutEntry();
  void Subclass(HWND control);
  void OnCommand(int id, int code);
  // Returns the notification's result.
  LRESULT OnNotify(NMHDR& header);
  void OnCellText(NMLVDISPINFOW& info);
  void OnRowTip(NMLVGETINFOTIPW& tip);
  // Tints the cells whose value another row shares.
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw);
  bool PaintMinimised();
  void OnAbout();
  // The editor lost the focus, Enter was pressed in it, or the table moved
  // under it.
  void OnEditorKillFocus();

  // MainWindowView, in words (WordingWindowView)
  std::optional<std::size_t> SelectedRow() const override;
  void BringIntoView(int row, int column) override;
  CellGeometry GeometryOf(int row, int column) const override;
  void ShowEditor(const PixelRect& rect, std::string_view utf8Text) override;
  std::string EditorText() const override;
  void HideEditor() override;
  void ShowMessage(std::string_view utf8Text, std::string_view utf8Detail) override;
  void ShowCommandState(CommandState state) override;
  void ShowProgress(std::string_view utf8Text) override;
  std::optional<std::string> AskRangesText(
      std::string_view utf8Ranges,
      const std::function<std::string(std::string_view typed)>& refusal) override;
  void ShowRefresh(bool on) override;
  // Ends the window, and a running command with it.
  void Close();
  std::optional<SaveChoice> AskSaveFileName(std::span<const FileFilter> filters) override;

  // DeviceTableObserver
  void OnRowsAppended(std::size_t first, std::size_t count) override;
  void OnCleared() override;
  void OnCellChanged(std::size_t row, int column) override;
  void OnConflictsChanged(std::span<const std::size_t> rows) override;

  HINSTANCE instance_;
  int language_;
  MainWindowPresenter presenter_;
  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
  HWND editor_ = nullptr;
  HWND scan_ = nullptr;
  HWND set_ = nullptr;
  HWND reboot_ = nullptr;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  CommandState state_ = CommandState::kIdle;
  std::wstring scanCaption_;  // Scan's own caption, while it reads Stop
  // The window procedures of the subclassed controls, by control.
  struct Original {
    HWND control;
    WNDPROC proc;
  };
  Original originals_[5] = {};
  int originalCount_ = 0;
};

}  // namespace brindlemoor::win32
