#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/address_range.h"
#include "files/whole_file.h"
#include "presenter/cell_editing.h"

namespace brindlemoor {

// Where a cell of the device table stands, as the editor's placement needs it.
struct CellGeometry {
  PixelRect cell;         // in the list's client coordinates
  int columnWidth = 0;    // the column's width, which the editor takes
  PixelPoint listOrigin;  // the list's outer top-left corner in the window's client coordinates
};

// What runs while the window stays free.
enum class CommandState {
  kIdle,
  kScanning,  // Scan reads "Stop" (停止) and stops the scan; Set and Reboot are disabled
  kSending,   // Set or Reboot runs: the three command buttons are disabled
  // A scan of its own every kRefreshInterval: the window looks and works as
  // when idle, and any command the user starts ends it first.
  kRefreshing,
};

// How often a window calls the presenter's OnTick while a command runs: rows
// show within this of their arrival, in one batch per tick, unless a burst
// needs more than a tick's budget (kTickRowBudget).
inline constexpr std::chrono::milliseconds kTickInterval{20};

// How often a window that refreshes by itself scans again.
inline constexpr std::chrono::seconds kRefreshInterval{15};

// A file type a save dialog offers: its text ("CSV (*.csv)") and the pattern
// of the names it lists ("*.csv").
struct FileFilter {
  std::string_view text;
  std::string_view pattern;
};

// What the user chose in a save dialog: the file's path and which of the
// filters offered was chosen, by its place among them.
struct SaveChoice {
  std::string utf8Path;
  std::size_t filter = 0;
};

// What a message box over the window tells.
struct WindowNotice {
  enum class Kind {
    kCommandWords,  // a command's outcome or news, in its own words: `text`, and `detail` saying
                    // why
    kSelectDevice,  // Set or Reboot pressed with no row selected
    kFormatError,   // an edited cell's text refused by its column's rule
    kExportFailed,  // `fileFailure` tells which step failed, on which file
    // A setting holds for this run but config.ini could not keep it: `fileFailure` says why
    kSettingNotSaved,
  };
  Kind kind = Kind::kCommandWords;
  std::string text;
  std::string detail;
  FileFailure fileFailure;

  static WindowNotice Of(Kind kind) {
    WindowNotice notice;
    notice.kind = kind;
    return notice;
  }
  static WindowNotice CommandWords(std::string text, std::string detail = {}) {
    WindowNotice notice;
    notice.text = std::move(text);
    notice.detail = std::move(detail);
    return notice;
  }
  static WindowNotice ExportFailed(FileFailure failure) {
    WindowNotice notice = Of(Kind::kExportFailed);
    notice.fileFailure = std::move(failure);
    return notice;
  }
  static WindowNotice SettingNotSaved(FileFailure failure) {
    WindowNotice notice = Of(Kind::kSettingNotSaved);
    notice.fileFailure = std::move(failure);
    return notice;
  }
};

// How far a scan has come: its pass, the devices found so far, how long ago
// the last reply came, if any did, and how many of the pass's requests to
// address ranges have left, of how many, where it asks any.
struct ScanProgress {
  int pass = 1;
  std::size_t found = 0;
  std::optional<double> secondsSinceLastReply;
  std::uint64_t rangeRequestsSent = 0;
  std::uint64_t rangeRequestsTotal = 0;
};

// Why address ranges the user typed cannot be asked; none when all can.
using RangeCheck = std::function<std::vector<UnreadRange>(std::string_view typed)>;

// What the main window's presenter asks of a window: drawing, input and the
// platform's calls. Every rule of what happens lives in the presenter.
class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  // The first selected row from the top, or none.
  virtual std::optional<std::size_t> SelectedRow() const = 0;

  // Scrolls the list so that the cell is in view.
  virtual void BringIntoView(int row, int column) = 0;
  virtual CellGeometry GeometryOf(int row, int column) const = 0;

  // Lays the editor at `rect` (window client coordinates) with `text`, shows
  // it with nothing selected and gives it the keyboard focus.
  virtual void ShowEditor(const PixelRect& rect, std::string_view utf8Text) = 0;
  virtual std::string EditorText() const = 0;
  // Empties and hides the editor; where it had the focus, the list takes it.
  virtual void HideEditor() = 0;

  // A modal message box over the window.
  virtual void ShowNotice(const WindowNotice& notice) = 0;
  // Shows what runs (see CommandState), with the arrow-and-hourglass cursor
  // while anything does, and calls OnTick every kTickInterval until the
  // state is kIdle again.
  virtual void ShowCommandState(CommandState state) = 0;
  // The progress of a running scan, in the window's title; nothing gives
  // the title back its caption.
  virtual void ShowScanProgress(const std::optional<ScanProgress>& progress) = 0;
  // The platform's modal save dialog over the window, offering `filters`, the
  // first of them chosen at first. Nothing when the user cancels.
  virtual std::optional<SaveChoice> AskSaveFileName(std::span<const FileFilter> filters) = 0;

  // The modal dialog of the address ranges, showing `ranges` one a line for
  // the user to edit. On OK it asks `check` about what was typed and, where
  // some cannot be asked, tells why and stays open. What was typed, or
  // nothing when the user cancels.
  virtual std::optional<std::string> AskRanges(const std::vector<std::string>& ranges,
                                               const RangeCheck& check) = 0;
  // Whether the window scans again every kRefreshInterval: its menu entry
  // shows a check mark, and a timer calls OnRefreshTimer, while it does.
  virtual void ShowRefresh(bool on) = 0;
  // Why the last refresh could not use the network, in the window's title;
  // nothing once one could.
  virtual void ShowRefreshFailure(const std::optional<std::string>& why) = 0;
};

}  // namespace brindlemoor
