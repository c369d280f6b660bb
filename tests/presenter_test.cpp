// The main window's rules without a window: a recording view stands in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "format/table_format.h"
#include "presenter/background_command.h"
#include "presenter/command_runner.h"
#include "presenter/main_window_presenter.h"
#include "presenter/window_settings.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "res/window_words.h"
#include "tests/temp_dir.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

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
    calls.push_back(state == CommandState::kIdle         ? "idle"
                    : state == CommandState::kSending    ? "sending"
                    : state == CommandState::kRefreshing ? "refreshing"
                                                         : "scanning");
  }
  void ShowProgress(std::string_view text) override {
    calls.push_back(text.empty() ? "progress cleared" : "progress " + std::string(text));
  }
  std::optional<SaveChoice> AskSaveFileName(std::span<const FileFilter> filters) override {
    std::string call = "save dialog";
    for (const FileFilter& filter : filters) {
      call += " " + std::string(filter.text) + " " + std::string(filter.pattern);
    }
    calls.push_back(call);
    return saveChoice;
  }

  // The ranges dialog: it shows what it was given, and the user types each
  // of `typedRanges` and presses OK until one is taken, or cancels when none is.
  std::optional<std::string> AskRangesText(
      std::string_view shown,
      const std::function<std::string(std::string_view)>& refusal) override {
    calls.push_back("ranges dialog [" + std::string(shown) + "]");
    for (const std::string& typed : typedRanges) {
      const std::string why = refusal(typed);
      if (why.empty()) return typed;
      calls.push_back("refused " + why);
    }
    return std::nullopt;
  }
  void ShowRefresh(bool on) override { calls.push_back(on ? "refresh on" : "refresh off"); }

  std::optional<std::size_t> selected;
  std::vector<std::string> typedRanges;  // what the user types in the ranges dialog
  // Stays set after a dialog, so later dialogs get the same answer until a test changes it;
  // nullopt plays a cancelled dialog.
  std::optional<SaveChoice> saveChoice;  // what the user picks in the save dialog
  CellGeometry geometry;
  std::string editorText;
  bool editorShown = false;
  PixelRect editorRect;
  // One log for all calls, so tests can check the order between different kinds of call. Tests
  // clear it after their setup to see just what follows.
  std::vector<std::string> calls;
};

// What the presenter asked of its command runner, and what a test gives
// back as the running command's news; it stands in for the network.
class ScriptedCommands {
 public:
  // Adds rows as the command would list them, to be taken at the next tick.
  void List(std::vector<DeviceTable::Row> rows) {
    for (DeviceTable::Row& cells : rows) news.rows.push_back({std::move(cells), std::nullopt, {}});
  }

  // "scan", "set …", "reboot …", then "stop" for each Stop and "released"
  // once the presenter lets the command go (stopping it and waiting for it).
  std::vector<std::string> asked;
  ChangeRecorder* recorder = nullptr;  // the one the last command was given
  // Take() hands this over and leaves it empty, so a piece of news reaches the presenter once.
  RunningCommand::Update news;         // what the next Take() gives
  // Unlike the news this is not used up: each tick reads the same figures until a test sets
  // others.
  RunningCommand::Progress progress;
};

// Words the settings the same way for the values to be written and for those they replace, so a
// "set" entry can be read as new against old.
std::string Describe(const SettingsValues& values) {
  return "SN=" + values.serialNumber + " DHCP=" + values.dhcp + " IP=" + values.staticIp;
}

std::string Describe(const WindowCommand& command) {
  return std::visit(
      [](const auto& asked) -> std::string {
        using Asked = std::decay_t<decltype(asked)>;
        if constexpr (std::is_same_v<Asked, ScanCommand>) {
          std::string scan = "scan";
          for (const std::string& range : asked.ranges) scan += " " + range;
          return scan;
        } else if constexpr (std::is_same_v<Asked, SetConfigCommand>) {
          const DeviceRecord& record = asked.settings.record;
          return "set " +
                 Describe({record.serialNumber, std::to_string(record.dhcpMode), record.staticIp}) +
                 " MAC=" + record.macAddress + " at " + asked.settings.target + ", was " +
                 Describe(asked.before);
        } else {
          return "reboot " + asked.settings.record.macAddress + " at " + asked.settings.target;
        }
      },
      command);
}

// A running command with no thread behind it: it moves on when a test changes the shared script.
// It keeps a reference, and its destructor writes to the script, so the script has to outlive the
// presenter that owns the command.
class ScriptedCommand : public RunningCommand {
 public:
  explicit ScriptedCommand(ScriptedCommands& script) : script_(script) {}
  // Logging from the destructor is what lets a test see when the presenter drops its command, and
  // in which order against a Stop.
  ~ScriptedCommand() override { script_.asked.push_back("released"); }
  // Just notes the request. The command goes on until a test puts an outcome in the news, which
  // lets tests look at the time between Stop and the end.
  void Stop() override { script_.asked.push_back("stop"); }
  // Swaps in an empty Update, so a second tick without fresh news finds no rows, notices or
  // outcome to show again.
  Update Take() override { return std::exchange(script_.news, Update{}); }
  Progress CurrentProgress() const override { return script_.progress; }

 private:
  ScriptedCommands& script_;
};

// Makes commands that share one script, so a test can go on steering a command after the presenter
// has taken ownership of it.
class ScriptedRunner : public CommandRunner {
 public:
  explicit ScriptedRunner(ScriptedCommands& script) : script_(script) {}
  // Logs the command before returning it, so a test can tell a press that started something from
  // one that was turned down: the latter leaves `asked` unchanged.
  std::unique_ptr<RunningCommand> Start(WindowCommand command, ChangeRecorder* recorder) override {
    script_.asked.push_back(Describe(command));
    script_.recorder = recorder;
    return std::make_unique<ScriptedCommand>(script_);
  }

 private:
  ScriptedCommands& script_;
};

// Tells `calls` of what the table tells a window's list.
class TableLog : public DeviceTableObserver {
 public:
  // Given the view's own log, it puts table changes and window calls in a single sequence, which
  // is how tests check that rows show before a message.
  explicit TableLog(std::vector<std::string>& calls) : calls_(calls) {}
  void OnRowsAppended(std::size_t first, std::size_t count) override {
    // Written as first index and count: "rows 1+1 appended" is one row added at index 1, while
    // "rows 0+3 appended" is three rows told in a single change.
    calls_.push_back("rows " + std::to_string(first) + "+" + std::to_string(count) + " appended");
  }
  void OnCleared() override { calls_.push_back("table cleared"); }
  void OnCellChanged(std::size_t row, int column) override {
    calls_.push_back("cell " + std::to_string(row) + "," + std::to_string(column) + " changed");
  }

 private:
  std::vector<std::string>& calls_;
};

// Settings that record what is kept, and may refuse to keep it.
class RecordingSettings : public RunWindowSettings {
 public:
  bool SaveRanges(std::string_view ranges, FileFailure* failure) override {
    RunWindowSettings::SaveRanges(ranges, failure);
    saved.push_back("ranges " + std::string(ranges));
    return Kept(failure);
  }
  bool SaveRefresh(bool on, FileFailure* failure) override {
    RunWindowSettings::SaveRefresh(on, failure);
    saved.push_back(on ? "refresh 1" : "refresh 0");
    return Kept(failure);
  }
  std::vector<std::string> saved;
  std::optional<FileFailure> refusal;  // why the file takes nothing, if it does not

 private:
  bool Kept(FileFailure* failure) const {
    if (refusal && failure) *failure = *refusal;
    return !refusal;
  }
};

// A presenter over two listed devices, its view, and its commands scripted.
struct PresenterOverTwoRows {
  PresenterOverTwoRows() {
    // The reply's fields come as DHCP mode, static IP, SN and MAC, followed by the live address.
    // In the table they stand in another order: sequence, SN, DHCP, static IP, MAC, live address.
    // The two rows differ in DHCP mode too, so a mix-up of rows shows.
    presenter.Table().AddDeviceRow({0, "10.0.0.1", "SERIAL01", "00:11:22:33:44:01"}, "198.18.1.1");
    presenter.Table().AddDeviceRow({1, "10.0.0.2", "SERIAL02", "00:11:22:33:44:02"}, "198.18.1.2");
  }

  ScriptedCommands commands;
  RecordingView view;
  RecordingSettings settings;
  MainWindowPresenter presenter{view, std::make_unique<ScriptedRunner>(commands), settings};
};

// Inheriting the two-row window lets test bodies name `presenter`, `view` and `commands` directly,
// and gives each test a new set of them.
class PresenterTest : public testing::Test, protected PresenterOverTwoRows {};

// The three buttons and the export, as a user presses them.
enum class Press { kScan, kSet, kReboot, kExport };
void PressOn(MainWindowPresenter& presenter, Press press) {
  switch (press) {
    case Press::kScan:
      return presenter.OnScan();
    case Press::kSet:
      return presenter.OnSetConfig();
    case Press::kReboot:
      return presenter.OnReboot();
    case Press::kExport:
      return presenter.OnExport();
  }
}

TEST_F(PresenterTest, DoubleClickLaysTheEditorOverTheCell) {
  // The list's outer corner at (11, 11) of the window, the cell at (40, 19)
  // to (180, 36) of the list, its column 140 wide.
  view.geometry = {{40, 19, 140, 17}, 140, {11, 11}};
  presenter.OnCellDoubleClick(1, kColumnSerialNumber);
  EXPECT_THAT(view.calls, ElementsAre("into view 1,1", "show editor"));
  // The origin is the cell's plus the list's corner plus 1: 40 + 11 + 1 = 52 and 19 + 11 + 1 = 31.
  // The size is 2 larger than the cell's: 140 + 2 = 142 and 17 + 2 = 19.
  EXPECT_EQ(view.editorRect, (PixelRect{52, 31, 142, 19}));
  EXPECT_EQ(view.editorText, "SERIAL02");
  EXPECT_TRUE(presenter.IsEditing());
}

TEST_F(PresenterTest, DoubleClickOnTheSequenceOrOffTheRowsOpensNothing) {
  // The sequence column of a real row, then a row before the first, then row 2, which is one past
  // the end of a two-row table.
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
  // The cases share one presenter and build on each other: the refused "SHORT" has to leave the
  // "NEWSN001" that the case before it wrote, not the SN first listed.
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
    // Takes back the note that a refused edit leaves for the button press expected to follow, so
    // it does not carry over into another case.
    presenter.ForgetRefusal();
  }
}

TEST_F(PresenterTest, AbandonLeavesTheCell) {
  presenter.OnCellDoubleClick(0, kColumnDhcp);
  // "1" is a value the DHCP column accepts, so the cell staying "0" comes from the abandon and not
  // from a refusal.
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
  // No row is selected here. An accepted edit lets the command go on to its own check, which asks
  // for a device; a refused one ends it sooner, so just the format message shows.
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
    // The refused edit above was settled by the command itself, with no focus loss before it. That
    // press is already used up, so this one must not be swallowed and reaches the check for a
    // selected row.
    presenter.OnReboot();
    EXPECT_THAT(view.calls, ElementsAre("message Select a device please!")) << c.typed;
  }
}

TEST_F(PresenterTest, OnlyThePressThatEndedARefusedEditIsDropped) {
  presenter.OnCellDoubleClick(0, kColumnMac);
  view.editorText = "AA:BB";
  presenter.OnEditorKillFocus();  // the press on a button took the focus
  // Answers true once and resets itself: the second call finds nothing left to drop, so a later
  // press is not lost.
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
    // Extends the entry the base class has just pushed, giving "show editor SERIAL01". It relies
    // on that entry being the last one in the log.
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
    ScriptedCommands commands;
    RunWindowSettings keySettings;
    MainWindowPresenter keyPresenter{keyView, std::make_unique<ScriptedRunner>(commands),
                                     keySettings};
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

// --- Commands ---

const DeviceTable::Row kFoundA{"7", "FOUND001", "0", "10.1.0.1", "02:00:00:00:00:01", "198.18.2.1"};
const DeviceTable::Row kFoundB{"8", "FOUND002", "1", "10.1.0.2", "02:00:00:00:00:02", "198.18.2.2"};
const DeviceTable::Row kFoundC{"9", "FOUND003", "0", "10.1.0.3", "02:00:00:00:00:03", "198.18.2.3"};

TEST_F(PresenterTest, WhatArrivesBetweenTicksShowsTogetherAtTheNextTick) {
  // Shares the view's log, so table changes and window calls are checked in one order.
  TableLog list(view.calls);
  presenter.Table().SetObserver(&list);
  presenter.OnScan();
  EXPECT_THAT(commands.asked, ElementsAre("scan"));
  EXPECT_THAT(view.calls,
              ElementsAre("scanning", "progress Scanning: pass 1 of 2, 0 found, no reply yet"));

  // The command empties its list, finds a device, is told an adapter is
  // down, and finds two more, all between two ticks.
  view.calls.clear();
  // The clearing and the rows arrive in the same update. The table has to be emptied before the
  // rows are added, or the new rows would be wiped along with the two old ones.
  commands.news.cleared = true;
  commands.List({kFoundA});
  // Put between two lots of rows, yet expected last: rows and notices travel in separate lists of
  // the update, so the three rows go in as one change and the notice follows the progress.
  commands.news.notices.push_back("v1 (198.19.0.1/16) is down: nothing was sent through it");
  commands.List({kFoundB, kFoundC});
  // The pass, the number found, and the time of the last reply, which is absent here and so reads
  // "no reply yet".
  commands.progress = {1, 3, std::nullopt};
  EXPECT_THAT(view.calls, IsEmpty());
  EXPECT_EQ(presenter.Table().RowCount(), 2u);

  presenter.OnTick();
  // One change of the list for the three rows, numbered as they are shown.
  EXPECT_THAT(view.calls,
              ElementsAre("table cleared", "rows 0+3 appended",
                          "progress Scanning: pass 1 of 2, 3 found, no reply yet",
                          "message v1 (198.19.0.1/16) is down: nothing was sent through it"));
  // Has to hold before the rows are read below, hence an assertion that ends the test.
  ASSERT_EQ(presenter.Table().RowCount(), 3u);
  EXPECT_EQ(presenter.Table().RowAt(0), (DeviceTable::Row{"1", "FOUND001", "0", "10.1.0.1",
                                                          "02:00:00:00:00:01", "198.18.2.1"}));
  EXPECT_EQ(presenter.Table().RowAt(1), (DeviceTable::Row{"2", "FOUND002", "1", "10.1.0.2",
                                                          "02:00:00:00:00:02", "198.18.2.2"}));
  EXPECT_EQ(presenter.Table().RowAt(2), (DeviceTable::Row{"3", "FOUND003", "0", "10.1.0.3",
                                                          "02:00:00:00:00:03", "198.18.2.3"}));

  // A tick with nothing new leaves the list alone.
  view.calls.clear();
  // The first tick emptied the news, but the progress figures are still there, so the title is
  // written again while the table and the messages stay quiet.
  presenter.OnTick();
  EXPECT_THAT(view.calls, ElementsAre("progress Scanning: pass 1 of 2, 3 found, no reply yet"));
  EXPECT_TRUE(presenter.CommandRunning());
  // The table keeps a pointer to `list`, a local that goes before the fixture's presenter does, so
  // it is taken back here.
  presenter.Table().SetObserver(nullptr);
}

TEST_F(PresenterTest, StopEndsTheScanWithWhatItFoundShownBeforeItsMessage) {
  TableLog list(view.calls);
  presenter.Table().SetObserver(&list);
  presenter.OnScan();
  commands.news.cleared = true;
  commands.List({kFoundA});
  commands.progress = {1, 1, std::nullopt};
  presenter.OnTick();

  // Scan reads Stop: pressed, it asks the command to stop and the window
  // goes on as it was until the command has ended.
  view.calls.clear();
  presenter.OnScan();
  EXPECT_THAT(commands.asked, ElementsAre("scan", "stop"));
  EXPECT_THAT(view.calls, IsEmpty());
  EXPECT_TRUE(presenter.CommandRunning());

  // It ends with a row that came before the Stop took: the row shows, then
  // the buttons and the title come back, then the message.
  commands.List({kFoundB});
  commands.progress = {1, 2, std::nullopt};
  // Setting an outcome is what ends the scripted command: the next tick takes it along with the
  // last row and lets the command go.
  commands.news.outcome = CommandOutcome{CommandStatus::kSuccess, {}, "2 devices found", {}};
  presenter.OnTick();
  // One row was shown already, so the new one is appended at index 1. The last figures are still
  // written before the title is cleared, because the tick shows the news before it winds the
  // command up.
  EXPECT_THAT(view.calls, ElementsAre("rows 1+1 appended",
                                      "progress Scanning: pass 1 of 2, 2 found, no reply yet",
                                      "idle", "progress cleared", "message 2 devices found"));
  EXPECT_THAT(commands.asked, ElementsAre("scan", "stop", "released"));
  EXPECT_FALSE(presenter.CommandRunning());
  EXPECT_EQ(presenter.Table().Cell(1, kColumnSerialNumber), "FOUND002");

  // Ended, it is asked nothing more; a tick then does nothing.
  view.calls.clear();
  presenter.OnTick();
  EXPECT_THAT(view.calls, IsEmpty());
  presenter.Table().SetObserver(nullptr);
}

TEST(PresenterCommands, APressWhileACommandRunsAsksNothingButAScanToStop) {
  struct Case {
    const char* name;
    Press running;
    Press pressed;
    std::vector<std::string> asked;  // after the running command's own
  };
  const Case cases[] = {
      {"Scan during a scan", Press::kScan, Press::kScan, {"stop"}},
      {"Set during a scan", Press::kScan, Press::kSet, {}},
      {"Reboot during a scan", Press::kScan, Press::kReboot, {}},
      {"Export during a scan", Press::kScan, Press::kExport, {}},
      {"Scan during a Set", Press::kSet, Press::kScan, {}},
      {"Set during a Set", Press::kSet, Press::kSet, {}},
      {"Reboot during a Reboot", Press::kReboot, Press::kReboot, {}},
      {"Export during a Reboot", Press::kReboot, Press::kExport, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresenterOverTwoRows window;
    window.view.selected = 0;
    window.view.saveChoice = SaveChoice{"/nonexistent/devices.csv", 0};
    PressOn(window.presenter, c.running);
    ASSERT_EQ(window.commands.asked.size(), 1u);
    const std::string running = window.commands.asked[0];
    window.view.calls.clear();
    PressOn(window.presenter, c.pressed);
    std::vector<std::string> asked{running};
    asked.insert(asked.end(), c.asked.begin(), c.asked.end());
    EXPECT_EQ(window.commands.asked, asked);
    // Nothing shows: no message, no save dialog, the buttons as they were.
    EXPECT_THAT(window.view.calls, IsEmpty());
    EXPECT_TRUE(window.presenter.CommandRunning());
  }
}

TEST(PresenterCommands, ProgressFiguresReachTheTitleWhileAScanRuns) {
  struct Case {
    const char* name;
    RunningCommand::Progress progress;
    std::string title;  // whole, or up to the seconds since the last reply
    std::optional<double> secondsAtLeast;
  };
  // Taken once before the cases run, so the time since a reply can just grow by the time it is
  // shown. That is why the seconds are checked as a lower bound: a reply at now - 3s must read 3.0
  // or more.
  const auto now = std::chrono::steady_clock::now();
  const Case cases[] = {
      {"before the first request",
       {0, 0, std::nullopt},
       "Scanning: pass 1 of 2, 0 found, no reply yet",
       std::nullopt},
      {"first pass", {1, 12, now - 3s}, "Scanning: pass 1 of 2, 12 found, last reply ", 3.0},
      {"second pass",
       {2, 40000, now - 500ms},
       "Scanning: pass 2 of 2, 40000 found, last reply ",
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresenterOverTwoRows window;
    window.presenter.OnScan();
    window.commands.progress = c.progress;
    window.view.calls.clear();
    window.presenter.OnTick();
    ASSERT_EQ(window.view.calls.size(), 1u);
    const std::string& shown = window.view.calls[0];
    const std::string title = "progress " + c.title;
    // Without a reply the whole title is fixed and compared exactly; with one it ends in a
    // changing number, which is checked apart from the text around it.
    if (!c.secondsAtLeast) {
      EXPECT_EQ(shown, title);
      continue;
    }
    ASSERT_THAT(shown, testing::StartsWith(title));
    EXPECT_THAT(shown, testing::EndsWith(" s ago"));
    // The substring starts right at the number, and std::stod stops at the first character that
    // does not belong to it, so " s ago" does no harm.
    EXPECT_GE(std::stod(shown.substr(title.size())), *c.secondsAtLeast) << shown;
  }
  // Set and Reboot tell no progress; once ended, the title is the caption again.
  PresenterOverTwoRows window;
  window.view.selected = 1;
  window.presenter.OnReboot();
  // These figures would show as a title during a scan. The expected calls have nothing between
  // "sending" and "idle", so a Reboot ignores them.
  window.commands.progress = {1, 1, now};
  window.presenter.OnTick();
  window.commands.news.outcome = CommandOutcome{CommandStatus::kSuccess, {}, "Rebooted", {}};
  window.presenter.OnTick();
  EXPECT_THAT(window.view.calls,
              ElementsAre("sending", "idle", "progress cleared", "message Rebooted"));
}

TEST(PresenterCommands, ACommandPressedDuringAnEditRunsWithTheEditOnlyWhenItIsAccepted) {
  struct Case {
    const char* name;
    Press pressed;
    int column;
    std::string typed;
    std::vector<std::string> asked;
    std::vector<std::string> calls;  // after the editor opened
  };
  const std::string refused = "message Format error！";
  const Case cases[] = {
      {"Set of an accepted SN",
       Press::kSet,
       kColumnSerialNumber,
       "NEWSN001",
       {"set SN=NEWSN001 DHCP=0 IP=10.0.0.1 MAC=00:11:22:33:44:01 at 198.18.1.1, was SN=SERIAL01 "
        "DHCP=0 IP=10.0.0.1"},
       {"hide editor", "sending"}},
      {"Set of a refused SN",
       Press::kSet,
       kColumnSerialNumber,
       "SHORT",
       {},
       {"hide editor", refused}},
      {"Reboot at an edited live address",
       Press::kReboot,
       kColumnLiveIp,
       "198.18.1.9",
       {"reboot 00:11:22:33:44:01 at 198.18.1.9"},
       {"hide editor", "sending"}},
      {"Reboot of a refused MAC",
       Press::kReboot,
       kColumnMac,
       "AA:BB",
       {},
       {"hide editor", refused}},
      {"Scan after an accepted DHCP",
       Press::kScan,
       kColumnDhcp,
       "1",
       {"scan"},
       {"hide editor", "scanning", "progress Scanning: pass 1 of 2, 0 found, no reply yet"}},
      {"Scan after a refused DHCP", Press::kScan, kColumnDhcp, "2", {}, {"hide editor", refused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresenterOverTwoRows window;
    window.view.selected = 0;
    window.presenter.OnCellDoubleClick(0, c.column);
    window.view.calls.clear();
    window.view.editorText = c.typed;
    PressOn(window.presenter, c.pressed);
    EXPECT_EQ(window.commands.asked, c.asked);
    EXPECT_EQ(window.view.calls, c.calls);
  }
}

TEST_F(PresenterTest, SetReplacesTheValuesTheRowWasListedWithAndTellsTheRecorder) {
  // Does nothing when called: the scripted runner just keeps the pointer, and the test is about
  // which recorder was passed on.
  class NoRecord : public ChangeRecorder {
    void Intent(const ChangeFacts&, Notifier&) override {}
    void Outcome(const ChangeFacts&, const ChangeResult&, Notifier&) override {}
  } recorder;
  presenter.RecordChanges(&recorder);
  // Two edits of the row, each committed: the values replaced are still the
  // ones listed.
  for (const auto& [column, typed] :
       {std::pair(kColumnSerialNumber, "NEWSN001"), std::pair(kColumnStaticIp, "10.9.9.9")}) {
    presenter.OnCellDoubleClick(1, column);
    view.editorText = typed;
    presenter.OnEditorKillFocus();
  }
  view.selected = 1;
  presenter.OnSetConfig();
  EXPECT_THAT(commands.asked,
              ElementsAre("set SN=NEWSN001 DHCP=1 IP=10.9.9.9 MAC=00:11:22:33:44:02 at "
                          "198.18.1.2, was SN=SERIAL02 DHCP=1 IP=10.0.0.2"));
  EXPECT_EQ(commands.recorder, &recorder);
}

TEST_F(PresenterTest, ClosingLetsTheRunningCommandGoWithoutItsMessage) {
  presenter.OnScan();
  // This row is still waiting when the window closes and no tick has taken it, so it must not
  // reach the table, which keeps its two rows.
  commands.List({kFoundA});
  presenter.OnClose();
  // There is no "stop" ahead of "released": closing drops the command outright, leaving the
  // stopping and waiting to its destructor.
  EXPECT_THAT(commands.asked, ElementsAre("scan", "released"));
  EXPECT_FALSE(presenter.CommandRunning());
  view.calls.clear();
  presenter.OnTick();
  EXPECT_THAT(view.calls, IsEmpty());
  EXPECT_EQ(presenter.Table().RowCount(), 2u);
}

// The presenter over the network's runner: a Set whose row the device could
// not take runs in the background and ends with its message, having sent
// nothing.
TEST(PresenterOverTheNetwork, SetOfATooLongCellSaysWhichColumn) {
  struct Case {
    int column;
    std::string shown;  // as a device that filled its field to full width sent it
    std::string message;
  };
  const Case cases[] = {
      {kColumnSerialNumber, "ABCDEFGHIJKL",
       "message Format error！ / SN is 12 bytes long; at most 11 fit"},
      {kColumnMac, "00:11:22:33:44:55:66",
       "message Format error！ / MAC is 20 bytes long; at most 19 fit"},
      {kColumnStaticIp, "198.18.100.100.1",
       "message Format error！ / STATIC IP is 16 bytes long; at most 15 fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    RecordingView view;
    RunWindowSettings settings;
    MainWindowPresenter presenter{view, std::make_unique<ExchangeCommandRunner>(kCommandWords),
                                  settings};
    presenter.Table().AddDeviceRow({0, "10.0.0.1", "SERIAL01", "00:11:22:33:44:01"}, "198.18.1.1");
    presenter.Table().SetCell(0, c.column, c.shown);
    view.selected = 0;
    presenter.OnSetConfig();
    // Ticks as the window does until the command has ended.
    for (int i = 0; i < 500 && presenter.CommandRunning(); ++i) {
      std::this_thread::sleep_for(kTickInterval / 4);
      presenter.OnTick();
    }
    ASSERT_FALSE(presenter.CommandRunning());
    EXPECT_THAT(view.calls, ElementsAre("sending", "idle", "progress cleared", c.message));
  }
}

// --- Export ---

namespace fs = std::filesystem;

using tests::ReadAll;
using tests::Utf8;

// What RecordingView logs for the export dialog. CSV comes first and JSON second, so a SaveChoice
// with filter 0 means CSV and one with filter 1 means JSON.
constexpr std::string_view kSaveDialog = "save dialog CSV (*.csv) *.csv JSON (*.json) *.json";

// A table in `format` as an exported file holds it: on Windows, whose
// programs take CSV without a byte order mark for the ANSI code page and end
// lines in CR LF, CSV after the UTF-8 mark and JSON with CR LF line ends.
std::string AsExported(const std::string& text, [[maybe_unused]] OutputFormat format) {
#ifdef _WIN32
  // CSV gets just the mark in front here; its line ends are left as the formatter gave them.
  if (format == OutputFormat::kCsv) return "\xEF\xBB\xBF" + text;
  std::string ended;
  // Replaces each LF with CR LF and copies other characters as they are, so "a\n" becomes "a\r\n".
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
  // The first two cases set the filter against the extension to show that the name wins:
  // "devices.csv" with the JSON filter is still CSV. The last two have no extension, so the filter
  // decides the form and also adds the ending to the file name.
  const Case cases[] = {
      {"CSV by name", "devices.csv", 1, "devices.csv", OutputFormat::kCsv},
      {"JSON by name", "devices.json", 0, "devices.json", OutputFormat::kJson},
      {"CSV by filter", "devices", 0, "devices.csv", OutputFormat::kCsv},
      {"JSON by filter", "devices", 1, "devices.json", OutputFormat::kJson},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so a file left by the case before cannot pass for this one's.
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
  // A directory that is never created, so that making a file in it has to fail.
  const fs::path gone = dir.path() / "gone";
  view.saveChoice = SaveChoice{Utf8(gone / "devices.csv"), 0};
  presenter.OnExport();
  ASSERT_EQ(view.calls.size(), 2u);
  EXPECT_EQ(view.calls[0], kSaveDialog);
  // Compared up to the colon, as the reason after it comes from the system and differs between
  // platforms.
  EXPECT_THAT(
      view.calls[1],
      testing::StartsWith("message Export failed! / Cannot create a file in " + Utf8(gone) + ": "));

  view.calls.clear();
  view.saveChoice.reset();
  presenter.OnExport();
  EXPECT_THAT(view.calls, ElementsAre(kSaveDialog));
  // Covers both exports: the cancelled one wrote nothing, and the failed one did not create the
  // missing directory or leave a partial file behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(PresenterTest, ExportSettlesTheOpenEditFirstAndRunsOnlyWhenItWasAccepted) {
  struct Case {
    std::string typed;
    std::vector<std::string> calls;
    bool written;
  };
  // In the refused case the save dialog is missing from the calls: the edit is settled before the
  // user is asked for a file name, so nothing is chosen in vain.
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
    // Comparing with the table alone would also pass if the edit had been lost from both, so the
    // next check looks for the typed text itself.
    EXPECT_EQ(csv, AsExported(FormatTableCsv(presenter.Table()), OutputFormat::kCsv));
    EXPECT_THAT(csv, testing::HasSubstr(c.typed));
  }
}

// --- Address ranges and the refresh ---

// The dialog shows the kept ranges one a line; what it takes is kept one
// after another, and the next scan asks it. A refused text leaves the
// dialog open with why.
TEST(PresenterRanges, TheDialogEditsTheRangesScansAsk) {
  const std::string unreadable =
      "10.77 is not an address range (ADDRESS, FIRST-LAST or ADDRESS/PREFIX in dotted decimal, "
      "like 10.77.0.5, 10.80.1.5-10.80.1.40 or 10.77.0.0/24)";
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // each typed and OK pressed, until one is taken
    std::optional<FileFailure> fileRefuses;
    std::vector<std::string> calls;
    std::vector<std::string> saved;
    std::string scan;
  };
  const Case cases[] = {
      {"taken, written as a list",
       {"10.77.0.0/24\n 10.80.1.5-10.80.1.40, 10.9.9.9\n"},
       std::nullopt,
       {"ranges dialog [10.1.0.0/24\n10.2.0.9]"},
       {"ranges 10.77.0.0/24;10.80.1.5-10.80.1.40;10.9.9.9"},
       "scan 10.77.0.0/24 10.80.1.5-10.80.1.40 10.9.9.9"},
      {"refused until it can be asked",
       {"10.77\n10.0.0.0/8\n10.77.0.0/24", "10.77.0.0/24"},
       std::nullopt,
       {"ranges dialog [10.1.0.0/24\n10.2.0.9]",
        "refused " + unreadable +
            "\n10.0.0.0/8 holds 16777214 addresses, more than the 65536 of a /16"},
       {"ranges 10.77.0.0/24"},
       "scan 10.77.0.0/24"},
      {"emptied",
       {""},
       std::nullopt,
       {"ranges dialog [10.1.0.0/24\n10.2.0.9]"},
       {"ranges "},
       "scan"},
      {"cancelled",
       {},
       std::nullopt,
       {"ranges dialog [10.1.0.0/24\n10.2.0.9]"},
       {},
       "scan 10.1.0.0/24 10.2.0.9"},
      {"taken, but the file refuses it: it holds for the run",
       {"10.77.0.0/24"},
       FileFailure{FileStep::kCreateIn, "/etc/brindlemoor", FileObstacle::kFolderTakesNoFiles, {}},
       {"ranges dialog [10.1.0.0/24\n10.2.0.9]",
        "message The setting holds until the window closes, but it was not saved! / Cannot create "
        "a file in /etc/brindlemoor: the folder does not take new files"},
       {"ranges 10.77.0.0/24"},
       "scan 10.77.0.0/24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresenterOverTwoRows window;
    window.settings.SaveRanges("10.1.0.0/24;10.2.0.9", nullptr);
    window.settings.saved.clear();
    window.settings.refusal = c.fileRefuses;
    window.view.typedRanges = c.typed;
    window.presenter.OnRanges();
    EXPECT_EQ(window.view.calls, c.calls);
    EXPECT_EQ(window.settings.saved, c.saved);
    window.presenter.OnScan();
    EXPECT_THAT(window.commands.asked, ElementsAre(c.scan));
  }
}

TEST(PresenterRefresh, TheEntryTurnsTheScanEveryIntervalOnAndOff) {
  PresenterOverTwoRows window;
  window.presenter.OnInitDialog();
  window.presenter.OnRefreshTimer();  // off: the timer asks nothing
  EXPECT_THAT(window.view.calls, ElementsAre("refresh off"));
  EXPECT_THAT(window.commands.asked, IsEmpty());

  window.view.calls.clear();
  window.presenter.OnToggleRefresh();
  window.presenter.OnRefreshTimer();
  window.presenter.OnRefreshTimer();  // still running: no second one
  EXPECT_THAT(window.view.calls, ElementsAre("refresh on", "refreshing"));
  EXPECT_THAT(window.commands.asked, ElementsAre("scan"));

  // Off again, the running refresh ends with it.
  window.view.calls.clear();
  window.presenter.OnToggleRefresh();
  EXPECT_THAT(window.view.calls, ElementsAre("refresh off", "idle"));
  EXPECT_THAT(window.commands.asked, ElementsAre("scan", "released"));
  EXPECT_THAT(window.settings.saved, ElementsAre("refresh 1", "refresh 0"));
  EXPECT_FALSE(window.presenter.CommandRunning());

  // A window whose settings say on starts so.
  PresenterOverTwoRows on;
  on.settings.SaveRefresh(true, nullptr);
  MainWindowPresenter presenter{on.view, std::make_unique<ScriptedRunner>(on.commands),
                                on.settings};
  on.view.calls.clear();
  presenter.OnInitDialog();
  EXPECT_THAT(on.view.calls, ElementsAre("refresh on"));
}

// A refresh brings the devices' values into the rows listing them, but into
// the row being edited or a row with an edit not sent yet; a device not
// listed is added at the end; nothing is cleared and nothing is said.
TEST_F(PresenterTest, ARefreshBringsWhatTheDevicesShowNowIntoTheList) {
  TableLog list(view.calls);
  presenter.Table().SetObserver(&list);
  presenter.OnToggleRefresh();
  // Row 1 has an edit not sent; row 0's editor is open.
  presenter.OnCellDoubleClick(1, kColumnDhcp);
  view.editorText = "0";
  presenter.OnEditorKillFocus();
  presenter.OnCellDoubleClick(0, kColumnStaticIp);
  presenter.OnRefreshTimer();
  ASSERT_THAT(commands.asked, ElementsAre("scan"));

  const DeviceTable::Row now0{"1", "NEWSN001", "1", "10.0.0.91", "00:11:22:33:44:01", "198.18.1.1"};
  const DeviceTable::Row now1{"2", "NEWSN002", "1", "10.0.0.92", "00:11:22:33:44:02", "198.18.1.2"};
  view.calls.clear();
  commands.news.cleared = true;
  commands.news.notices = {"make wsadata error."};
  commands.List({now0, now1, kFoundA});
  commands.news.outcome = CommandOutcome{CommandStatus::kSuccess, {}, "3 device found！", {}};
  presenter.OnTick();
  EXPECT_THAT(view.calls, ElementsAre("rows 2+1 appended", "idle", "progress cleared"));
  EXPECT_EQ(presenter.Table().RowAt(0), (DeviceTable::Row{"1", "SERIAL01", "0", "10.0.0.1",
                                                          "00:11:22:33:44:01", "198.18.1.1"}));
  EXPECT_EQ(presenter.Table().RowAt(1), (DeviceTable::Row{"2", "SERIAL02", "0", "10.0.0.2",
                                                          "00:11:22:33:44:02", "198.18.1.2"}));
  EXPECT_EQ(presenter.Table().Cell(2, kColumnSerialNumber), "FOUND001");
  EXPECT_TRUE(presenter.IsEditing());
  EXPECT_TRUE(view.editorShown);

  // With the editor closed, the next refresh brings row 0 its values; the
  // Set of row 1 still replaces what the scan listed it with.
  presenter.OnEditorAbandon();
  presenter.OnRefreshTimer();
  view.calls.clear();
  commands.List({now0, now1});
  commands.news.outcome = CommandOutcome{CommandStatus::kSuccess, {}, "2 device found！", {}};
  presenter.OnTick();
  EXPECT_THAT(view.calls, ElementsAre("cell 0,1 changed", "cell 0,2 changed", "cell 0,3 changed",
                                      "idle", "progress cleared"));
  EXPECT_EQ(presenter.Table().RowAt(0), now0);
  view.selected = 1;
  presenter.OnSetConfig();
  EXPECT_EQ(commands.asked.back(),
            "set SN=SERIAL02 DHCP=0 IP=10.0.0.2 MAC=00:11:22:33:44:02 at 198.18.1.2, was "
            "SN=SERIAL02 DHCP=1 IP=10.0.0.2");
  presenter.Table().SetObserver(nullptr);
}

// Only a refresh that cannot use the network says so, in the title, until one can.
TEST_F(PresenterTest, ARefreshThatCannotUseTheNetworkSaysSoInTheTitle) {
  presenter.OnToggleRefresh();
  presenter.OnRefreshTimer();
  view.calls.clear();
  commands.news.outcome = CommandOutcome{
      CommandStatus::kNetworkUnusable, {}, "Cannot listen on UDP port 8011: Address in use", {}};
  presenter.OnTick();
  EXPECT_THAT(view.calls, ElementsAre("idle",
                                      "progress Refresh failed: Cannot listen on UDP port 8011: "
                                      "Address in use"));
  presenter.OnRefreshTimer();
  view.calls.clear();
  commands.news.outcome = CommandOutcome{CommandStatus::kSuccess, {}, "2 device found！", {}};
  presenter.OnTick();
  EXPECT_THAT(view.calls, ElementsAre("idle", "progress cleared"));
}

// The user's commands never wait behind a refresh: each ends it and runs.
TEST(PresenterRefresh, ACommandTheUserStartsEndsTheRefreshFirst) {
  struct Case {
    Press pressed;
    std::string asked;  // after the refresh's "scan" and "released"
    std::string shown;  // what the view shows after "idle"
  };
  const Case cases[] = {
      {Press::kScan, "scan", "scanning"},
      {Press::kSet,
       "set SN=SERIAL01 DHCP=0 IP=10.0.0.1 MAC=00:11:22:33:44:01 at 198.18.1.1, was "
       "SN=SERIAL01 DHCP=0 IP=10.0.0.1",
       "sending"},
      {Press::kReboot, "reboot 00:11:22:33:44:01 at 198.18.1.1", "sending"},
      {Press::kExport, "", "save dialog CSV (*.csv) *.csv JSON (*.json) *.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    PresenterOverTwoRows window;
    window.view.selected = 0;
    window.presenter.OnToggleRefresh();
    window.presenter.OnRefreshTimer();
    window.view.calls.clear();
    PressOn(window.presenter, c.pressed);
    std::vector<std::string> asked{"scan", "released"};
    if (!c.asked.empty()) asked.push_back(c.asked);
    EXPECT_EQ(window.commands.asked, asked);
    ASSERT_GE(window.view.calls.size(), 2u);
    EXPECT_EQ(window.view.calls[0], "idle");
    EXPECT_EQ(window.view.calls[1], c.shown);
  }
}

}  // namespace
}  // namespace brindlemoor
