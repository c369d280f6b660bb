// The main window's rules without a window: a recording view stands in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "format/table_format.h"
#include "presenter/main_window_presenter.h"
#include "res/messages.h"
#include "res/window_words.h"
#include "tests/temp_dir.h"

namespace brindlemoor {
namespace {

using testing::ElementsAre;

// Records what the presenter asks of a window; the editor holds what a user
// would have typed.
class RecordingView : public WordingWindowView {
 public:
  std::optional<std::size_t> SelectedRow() const override { return selected; }
  void BringIntoView(int row, int column) override {
    calls.push_back("into view " + std::to_string(row) + "," + std::to_string(column));
  }
  CellGeometry GeometryOf(int, int) const override { return geometry; }
  void ShowEditor(const PixelRect& rect, std::string_view text) override {
    editorRect = rect;
    editorText = text;
    editorShown = true;
    calls.push_back("show editor");
  }
  std::string EditorText() const override { return editorText; }
  void HideEditor() override {
    editorShown = false;
    editorText.clear();
    calls.push_back("hide editor");
  }
  void ShowMessage(std::string_view text, std::string_view detail) override {
    calls.push_back("message " + std::string(text) +
                    (detail.empty() ? "" : " / " + std::string(detail)));
  }
  void ShowCommandState(CommandState state) override {
    calls.push_back(state == CommandState::kIdle      ? "idle"
                    : state == CommandState::kSending ? "sending"
                                                      : "scanning");
  }
  void ShowProgress(std::string_view text) override {
    if (!text.empty()) calls.push_back("progress " + std::string(text));
  }
  std::optional<SaveChoice> AskSaveFileName(std::span<const FileFilter> filters) override {
    std::string call = "save dialog";
    for (const FileFilter& filter : filters) {
      call += " " + std::string(filter.text) + " " + std::string(filter.pattern);
    }
    calls.push_back(call);
    return saveChoice;
  }

  std::optional<std::size_t> selected;
  std::optional<SaveChoice> saveChoice;  // what the user picks in the save dialog
  CellGeometry geometry;
  std::string editorText;
  bool editorShown = false;
  PixelRect editorRect;
  std::vector<std::string> calls;
};

class PresenterTest : public testing::Test {
 protected:
  PresenterTest() {
    presenter.Table().AddDeviceRow({0, "10.0.0.1", "SERIAL01", "00:11:22:33:44:01"}, "198.18.1.1");
    presenter.Table().AddDeviceRow({1, "10.0.0.2", "SERIAL02", "00:11:22:33:44:02"}, "198.18.1.2");
  }
  // Ticks as the window does until the running command has ended.
  void TickToTheEnd() {
    for (int i = 0; i < 500 && presenter.CommandRunning(); ++i) {
      std::this_thread::sleep_for(kTickInterval / 4);
      presenter.OnTick();
    }
    EXPECT_FALSE(presenter.CommandRunning());
  }

  RecordingView view;
  MainWindowPresenter presenter{view};
};

TEST_F(PresenterTest, DoubleClickLaysTheEditorOverTheCell) {
  // The list's outer corner at (11, 11) of the window, the cell at (40, 19)
  // to (180, 36) of the list, its column 140 wide.
  view.geometry = {{40, 19, 140, 17}, 140, {11, 11}};
  presenter.OnCellDoubleClick(1, kColumnSerialNumber);
  EXPECT_THAT(view.calls, ElementsAre("into view 1,1", "show editor"));
  EXPECT_EQ(view.editorRect, (PixelRect{52, 31, 142, 19}));
  EXPECT_EQ(view.editorText, "SERIAL02");
  EXPECT_TRUE(presenter.IsEditing());
}

TEST_F(PresenterTest, DoubleClickOnTheSequenceOrOffTheRowsOpensNothing) {
  const std::pair<int, int> cells[] = {{0, kColumnSequence}, {-1, 1}, {2, 1}};
  for (const auto& [row, column] : cells) {
    view.calls.clear();
    presenter.OnCellDoubleClick(row, column);
    EXPECT_FALSE(view.editorShown) << row << "," << column;
    EXPECT_FALSE(presenter.IsEditing());
  }
}

TEST_F(PresenterTest, CommitWritesOrRefusesAndHidesTheEditorFirst) {
  struct Case {
    std::string typed;
    std::string cell;
    std::vector<std::string> calls;  // after the editor opened
  };
  const Case cases[] = {
      {"NEWSN001", "NEWSN001", {"hide editor"}},
      {"SHORT", "NEWSN001", {"hide editor", "message Format error！"}},
  };
  for (const Case& c : cases) {
    presenter.OnCellDoubleClick(0, kColumnSerialNumber);
    view.calls.clear();
    view.editorText = c.typed;
    presenter.OnEditorKillFocus();
    EXPECT_EQ(presenter.Table().Cell(0, kColumnSerialNumber), c.cell) << c.typed;
    EXPECT_EQ(view.calls, c.calls) << c.typed;
    EXPECT_FALSE(presenter.IsEditing());
    presenter.ForgetRefusal();
  }
}

TEST_F(PresenterTest, AbandonLeavesTheCell) {
  presenter.OnCellDoubleClick(0, kColumnDhcp);
  view.editorText = "1";
  presenter.OnEditorAbandon();
  EXPECT_EQ(presenter.Table().Cell(0, kColumnDhcp), "0");
  EXPECT_FALSE(view.editorShown);
  presenter.OnEditorKillFocus();  // a focus loss after that commits nothing
  EXPECT_EQ(presenter.Table().Cell(0, kColumnDhcp), "0");
}

TEST_F(PresenterTest, ACommandSettlesTheOpenEditAndRunsOnlyWhenItWasAccepted) {
  struct Case {
    std::string typed;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"1", {"hide editor", "message Select a device please!"}},
      {"2", {"hide editor", "message Format error！"}},
  };
  for (const Case& c : cases) {
    presenter.OnCellDoubleClick(0, kColumnDhcp);
    view.calls.clear();
    view.editorText = c.typed;
    presenter.OnSetConfig();
    EXPECT_EQ(view.calls, c.calls) << c.typed;
    // The next press runs as usual.
    view.calls.clear();
    presenter.OnReboot();
    EXPECT_THAT(view.calls, ElementsAre("message Select a device please!")) << c.typed;
  }
}

TEST_F(PresenterTest, OnlyThePressThatEndedARefusedEditIsDropped) {
  presenter.OnCellDoubleClick(0, kColumnMac);
  view.editorText = "AA:BB";
  presenter.OnEditorKillFocus();  // the press on a button took the focus
  EXPECT_TRUE(presenter.DropPressAfterRefusal());
  EXPECT_FALSE(presenter.DropPressAfterRefusal());

  presenter.OnCellDoubleClick(0, kColumnMac);
  view.editorText = "AA:BB";
  presenter.OnEditorKillFocus();  // the focus went elsewhere: no press follows
  presenter.ForgetRefusal();
  EXPECT_FALSE(presenter.DropPressAfterRefusal());
}

// Records each editor shown with the text it opened with.
class ShownTextView : public RecordingView {
 public:
  void ShowEditor(const PixelRect& rect, std::string_view text) override {
    RecordingView::ShowEditor(rect, text);
    calls.back() += " " + std::string(text);
  }
};

TEST(PresenterKeys, OpenTheEditorAndWalkItAlongTheRow) {
  enum class Key { kF2, kEnter, kTab, kShiftTab };
  struct Press {
    Key key;
    std::optional<std::string> typed =
        std::nullopt;  // what the editor holds then; none: as it opened
  };
  struct Case {
    const char* name;
    std::optional<std::size_t> selected;
    std::vector<Press> presses;
    std::vector<std::string> calls;
    DeviceTable::Row row0;  // afterwards
    bool editing;           // afterwards
  };
  const DeviceTable::Row untouched{"1",        "SERIAL01",          "0",
                                   "10.0.0.1", "00:11:22:33:44:01", "198.18.1.1"};
  const Case cases[] = {
      {"F2 with no row selected", std::nullopt, {{Key::kF2}}, {}, untouched, false},
      {"F2 opens on the selected row's SN",
       1,
       {{Key::kF2}},
       {"into view 1,1", "show editor SERIAL02"},
       untouched,
       true},
      {"Enter on the table is left to the window",
       0,
       {{Key::kEnter}},
       {"not taken"},
       untouched,
       false},
      {"Tab commits each cell and moves on, closing after the row's last",
       0,
       {{Key::kF2},
        {Key::kTab, "NEWSN001"},
        {Key::kTab, "1"},
        {Key::kTab},
        {Key::kTab, "AA:BB:CC:DD:EE:FF"},
        {Key::kTab, "10.9.9.9"}},
       {"into view 0,1", "show editor SERIAL01", "hide editor", "into view 0,2", "show editor 0",
        "hide editor", "into view 0,3", "show editor 10.0.0.1", "hide editor", "into view 0,4",
        "show editor 00:11:22:33:44:01", "hide editor", "into view 0,5", "show editor 198.18.1.1",
        "hide editor"},
       {"1", "NEWSN001", "1", "10.0.0.1", "AA:BB:CC:DD:EE:FF", "10.9.9.9"},
       false},
      {"Shift+Tab moves back, closing before the row's first",
       0,
       {{Key::kF2}, {Key::kTab}, {Key::kShiftTab, "1"}, {Key::kShiftTab, "NEWSN001"}},
       {"into view 0,1", "show editor SERIAL01", "hide editor", "into view 0,2", "show editor 0",
        "hide editor", "into view 0,1", "show editor SERIAL01", "hide editor"},
       {"1", "NEWSN001", "1", "10.0.0.1", "00:11:22:33:44:01", "198.18.1.1"},
       false},
      {"Tab on a refused text reports it and closes the editor where it was",
       0,
       {{Key::kF2}, {Key::kTab}, {Key::kTab, "2"}},
       {"into view 0,1", "show editor SERIAL01", "hide editor", "into view 0,2", "show editor 0",
        "hide editor", "message Format error！"},
       untouched,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownTextView keyView;
    MainWindowPresenter keyPresenter{keyView};
    keyPresenter.Table().AddDeviceRow({0, "10.0.0.1", "SERIAL01", "00:11:22:33:44:01"},
                                      "198.18.1.1");
    keyPresenter.Table().AddDeviceRow({0, "10.0.0.2", "SERIAL02", "00:11:22:33:44:02"},
                                      "198.18.1.2");
    keyView.selected = c.selected;
    std::vector<std::string> calls;
    for (const Press& press : c.presses) {
      if (press.typed) keyView.editorText = *press.typed;
      switch (press.key) {
        case Key::kF2:
          keyPresenter.OnTableKey(TableKey::kF2);
          break;
        case Key::kEnter:
          if (!keyPresenter.OnTableKey(TableKey::kEnter)) keyView.calls.push_back("not taken");
          break;
        case Key::kTab:
          keyPresenter.OnEditorTab(CellStep::kNext);
          break;
        case Key::kShiftTab:
          keyPresenter.OnEditorTab(CellStep::kPrevious);
          break;
      }
    }
    EXPECT_EQ(keyView.calls, c.calls);
    EXPECT_EQ(keyPresenter.Table().RowAt(0), c.row0);
    EXPECT_EQ(keyPresenter.IsEditing(), c.editing);
    EXPECT_EQ(keyView.editorShown, c.editing);
    // A key leaves no button press to drop.
    EXPECT_FALSE(keyPresenter.DropPressAfterRefusal());
  }
}

TEST_F(PresenterTest, SetOfATooLongCellSaysWhichColumn) {
  presenter.Table().SetCell(1, kColumnSerialNumber, "ABCDEFGHIJKL");
  view.selected = 1;
  presenter.OnSetConfig();
  TickToTheEnd();
  // It ran in the background and never reached the network.
  EXPECT_THAT(view.calls,
              ElementsAre("sending", "idle",
                          "message Format error！ / SN is 12 bytes long; at most 11 fit"));
}

// --- Export ---

namespace fs = std::filesystem;

using tests::ReadAll;
using tests::Utf8;

constexpr std::string_view kSaveDialog = "save dialog CSV (*.csv) *.csv JSON (*.json) *.json";

// A table in `format` as an exported file holds it: on Windows, whose
// programs take CSV without a byte order mark for the ANSI code page and end
// lines in CR LF, CSV after the UTF-8 mark and JSON with CR LF line ends.
std::string AsExported(const std::string& text, [[maybe_unused]] OutputFormat format) {
#ifdef _WIN32
  if (format == OutputFormat::kCsv) return "\xEF\xBB\xBF" + text;
  std::string ended;
  for (const char c : text) ended += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return ended;
#else
  return text;
#endif
}

TEST_F(PresenterTest, ExportWritesTheChosenFileInTheFormItsNameAsksFor) {
  struct Case {
    const char* name;
    fs::path chosen;
    std::size_t filter;
    fs::path written;
    OutputFormat format;
  };
  const Case cases[] = {
      {"CSV by name", "devices.csv", 1, "devices.csv", OutputFormat::kCsv},
      {"JSON by name", "devices.json", 0, "devices.json", OutputFormat::kJson},
      {"CSV by filter", "devices", 0, "devices.csv", OutputFormat::kCsv},
      {"JSON by filter", "devices", 1, "devices.json", OutputFormat::kJson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TempDir dir;
    view.calls.clear();
    view.saveChoice = SaveChoice{Utf8(dir.path() / c.chosen), c.filter};
    presenter.OnExport();
    // No message: the file is there to see.
    EXPECT_THAT(view.calls, ElementsAre(kSaveDialog));
    EXPECT_EQ(ReadAll(dir.path() / c.written),
              AsExported(FormatTable(presenter.Table(), c.format), c.format));
  }
}

TEST_F(PresenterTest, ExportThatCannotWriteSaysWhyAndCancelWritesNothing) {
  tests::TempDir dir;
  const fs::path gone = dir.path() / "gone";
  view.saveChoice = SaveChoice{Utf8(gone / "devices.csv"), 0};
  presenter.OnExport();
  ASSERT_EQ(view.calls.size(), 2u);
  EXPECT_EQ(view.calls[0], kSaveDialog);
  EXPECT_THAT(
      view.calls[1],
      testing::StartsWith("message Export failed! / Cannot create a file in " + Utf8(gone) + ": "));

  view.calls.clear();
  view.saveChoice.reset();
  presenter.OnExport();
  EXPECT_THAT(view.calls, ElementsAre(kSaveDialog));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(PresenterTest, ExportSettlesTheOpenEditFirstAndRunsOnlyWhenItWasAccepted) {
  struct Case {
    std::string typed;
    std::vector<std::string> calls;
    bool written;
  };
  const Case cases[] = {
      {"NEWSN001", {"hide editor", std::string(kSaveDialog)}, true},
      {"SHORT", {"hide editor", "message Format error！"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tests::TempDir dir;
    view.saveChoice = SaveChoice{Utf8(dir.path() / "devices.csv"), 0};
    presenter.OnCellDoubleClick(0, kColumnSerialNumber);
    view.calls.clear();
    view.editorText = c.typed;
    presenter.OnExport();
    EXPECT_EQ(view.calls, c.calls);
    EXPECT_EQ(fs::exists(dir.path() / "devices.csv"), c.written);
    if (!c.written) continue;
    // What was written holds the edit.
    const std::string csv = ReadAll(dir.path() / "devices.csv");
    EXPECT_EQ(csv, AsExported(FormatTableCsv(presenter.Table()), OutputFormat::kCsv));
    EXPECT_THAT(csv, testing::HasSubstr(c.typed));
  }
}

}  // namespace
}  // namespace brindlemoor
