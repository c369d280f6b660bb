// The main window driven through its real widgets, as a user would: mouse and
// keys go to the widgets, and devices are simulated on an isolated network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "audit/audit_file.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_socket.h"
#include "exchange/udp_socket.h"
#include "format/table_format.h"
#include "presenter/cell_editing.h"
#include "presenter/profile_window_settings.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "qt/brindlemoor_dlg.h"
#include "qt/dialog_layout.h"
#include "qt/message_box.h"
#include "qt/ranges_dlg.h"
#include "qt/save_dialog.h"
#include "res/conflict_tint.h"
#include "res/dialog_template.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "res/resource_ids.h"
#include "res/strings.h"
#include "sim/device_simulator.h"
#include "table/device_columns.h"
#include "tests/recording_notifier.h"
#include "tests/running_simulator.h"
#include "tests/temp_dir.h"

namespace brindlemoor::qt {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// Short enough to keep the tests quick, long enough for a loaded machine.
constexpr ExchangeTiming kQuickTiming{300ms, 3000ms};

// The length goes along with the pointer because a string_view need not end in a zero byte;
// without it the conversion could read past the view.
QString FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Every message the window shows, answered at once instead of by a person.
class MessageLog {
 public:
  // SetMessageBoxHandler returns the handler it replaces, so installing this one and keeping the
  // old one is a single step. previous_ is declared last, so the vectors the lambda fills are
  // constructed before the lambda can be called.
  MessageLog()
      : previous_(SetMessageBoxHandler(
            [this](QWidget* parent, const QString& text, const QString& detail) {
              // Texts are kept as UTF-8 std::string, so tests can compare them directly with the
              // constants and functions of the messages namespace.
              texts.push_back(text.toStdString());
              details.push_back(detail.toStdString());
              parents.push_back(parent);
              // overrideCursor() is null when no override is set. That is recorded as nullopt,
              // which lets a test tell "no override cursor" from an override that has some
              // ordinary shape.
              cursors.push_back(QApplication::overrideCursor()
                                    ? std::optional(QApplication::overrideCursor()->shape())
                                    : std::nullopt);
            })) {}
  // The body runs before the members are destroyed, so the handler that writes into the vectors is
  // already out of use when they go.
  ~MessageLog() { SetMessageBoxHandler(std::move(previous_)); }
  // The installed lambda holds `this`. A copy would not be the object the handler writes to, and
  // its destructor would put the previous handler back a second time.
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // Empties all four lists together, so that one index keeps describing one message across them.
  // Tests that loop over cases call it at the start of each round, so they can compare whole
  // lists.
  void Clear() {
    texts.clear();
    details.clear();
    parents.clear();
    cursors.clear();
  }

  // These lists run in parallel: entry i of each belongs to the i-th message since construction or
  // the last Clear().
  std::vector<std::string> texts;
  std::vector<std::string> details;  // the line under each text, often empty
  std::vector<QWidget*> parents;
  // The override cursor while each message showed, if any.
  std::vector<std::optional<Qt::CursorShape>> cursors;

 private:
  MessageBoxHandler previous_;
};

// Every save dialog the window opens, answered at once with `answer`: the
// path chosen (empty: cancelled) and the filter, by its place.
class SaveDialogLog {
 public:
  struct Answer {
    std::filesystem::path path;
    // An index into the filters the dialog offers. The export tests check that these are CSV and
    // JSON in that order, so 0 picks CSV and 1 picks JSON.
    int filter = 0;
  };

  // Works like MessageLog: the handler is swapped in here, kept in previous_, and put back by the
  // destructor. The lambda returns the chosen path, with an empty string standing for Cancel.
  SaveDialogLog()
      : previous_(SetSaveDialogHandler(
            [this](QWidget* parent, const QStringList& filters, QString* selectedFilter) {
              parents.push_back(parent);
              offered.push_back(filters);
              // selectedFilter is both input and output. What the caller preselected has to be
              // read here, before the answer's filter overwrites it further down.
              firstSelected.push_back(*selectedFilter);
              // Cancel leaves before selectedFilter is touched, so the caller sees its own
              // preselection unchanged.
              if (answer.path.empty()) return QString();
              *selectedFilter = filters.value(answer.filter);
              // The path travels as UTF-16, the form QString holds, so characters outside ASCII do
              // not depend on the system's narrow encoding.
              return QString::fromStdU16String(answer.path.u16string());
            })) {}
  ~SaveDialogLog() { SetSaveDialogHandler(std::move(previous_)); }
  SaveDialogLog(const SaveDialogLog&) = delete;
  SaveDialogLog& operator=(const SaveDialogLog&) = delete;

  // Read when a dialog opens, so a test sets it before the key or menu action. It stays in force
  // for later dialogs until it is set again; the default has an empty path and so cancels.
  Answer answer;
  std::vector<QWidget*> parents;
  std::vector<QStringList> offered;    // the filters of each dialog
  std::vector<QString> firstSelected;  // the filter each chose at first

 private:
  SaveDialogHandler previous_;
};

// What a modal window looked like when it opened.
struct SeenModal {
  QString objectName;
  QWidget* parent = nullptr;
  QPoint centre;
  // Tells which of the fields below were filled in. For a dialog that is no message box, title,
  // text, icon and buttons keep their defaults.
  bool isMessageBox = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// Reads and closes every modal window that opens while it lives, from the
// event loop the window's exec() runs.
class ModalCloser {
 public:
  // exec() blocks the test's own code but still runs an event loop, and the timer fires from that
  // loop. The closer must therefore exist before the action that opens the window; created
  // afterwards, it would not be reached.
  ModalCloser() {
    timer_.callOnTimeout([this] { CloseActiveModal(); });
    timer_.start(10);
  }
  // One entry for each window closed, in the order they opened. Tests check its size before
  // indexing into it.
  std::vector<SeenModal> seen;

 private:
  void CloseActiveModal() {
    // Most ticks find no modal window and do nothing; the next look comes 10 ms later.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Everything is copied out before the window is closed, because the test looks at the record
    // after exec() has returned, when the window itself may be gone.
    SeenModal record;
    record.objectName = modal->objectName();
    record.parent = modal->parentWidget();
    record.centre = modal->frameGeometry().center();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      record.isMessageBox = true;
      record.title = box->windowTitle();
      record.text = box->text();
      record.icon = box->icon();
      record.buttons = box->standardButtons();
      seen.push_back(record);
      // The button a person would press; a box without one is closed all the same.
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
        ok->click();
      } else {
        box->reject();
      }
      // A QMessageBox is also a QDialog. Without this return it would be recorded a second time
      // and accepted again by the lines below.
      return;
    }
    seen.push_back(record);
    // Accepting makes exec() return, which lets the blocked test go on. The about box is closed
    // this way.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->accept();
  }

  QTimer timer_;
};

// Counts the paint events a widget gets while it lives.
class PaintCounter : public QObject {
 public:
  // The count lives in the caller's variable, which must outlive this object. Qt drops an event
  // filter when the filter object is destroyed, so nothing has to be uninstalled.
  PaintCounter(QWidget* widget, int& paints) : paints_(paints) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    // False passes the event on, so the widget still paints as usual; true would swallow the paint
    // event.
    return false;
  }

 private:
  int& paints_;
};

// Devices with the reboot silence these tests expect unless they say otherwise.
class Simulator : public RunningSimulator {
 public:
  explicit Simulator(std::size_t count, std::chrono::milliseconds rebootSilence = 200ms)
      : RunningSimulator(count, rebootSilence) {}
};

// The record a row sends, built from what the table shows.
Bytes SetRequestFor(const DeviceTable::Row& row) {
  // The DHCP text counts as on only when it is exactly "1"; \"0\" or other text gives 0. The
  // remaining three cells go in as they stand.
  const DeviceRecord record{row[kColumnDhcp] == "1" ? 1u : 0u, row[kColumnStaticIp],
                            row[kColumnSerialNumber], row[kColumnMac]};
  // std::get throws when the encoding gave anything but RecordBytes, so this is for rows whose
  // texts fit the record. A row that does not fit ends the test with an exception instead of an
  // empty request.
  return EncodePacket(CMD_SET_CONFIG, std::get<RecordBytes>(EncodeDeviceRecord(record)));
}

class WindowTest : public testing::Test {
 protected:
  void TearDown() override {
    // A command never leaves its wait cursor behind.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }

  // Shown and active, so that focus moves as it does for a user.
  void Open(int language = kLanguageEnglish) {
    window = std::make_unique<CBrindlemoorDlg>(language, settings, nullptr, kQuickTiming);
    window->show();
    Activate();
  }
  // What a window manager does when the window opens or a box over it
  // closes; the offscreen platform leaves it to the test.
  void Activate() {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  template <typename Widget = QWidget>
  Widget* Control(int id) const {
    // The window names each control after its resource id in decimal, so the id serves as the
    // search key. The EXPECT reports an unknown id but does not stop, and the null pointer is
    // returned.
    auto* control = window->findChild<Widget*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  QPushButton* Button(int id) const { return Control<QPushButton>(id); }
  QTableView* List() const { return Control<QTableView>(res::IDC_DEVICE_TABLE); }
  QLineEdit* Editor() const { return Control<QLineEdit>(res::IDC_CELL_EDITOR); }
  // The data behind the list. Tests use it to put in values without the editor and its rules, and
  // to compare stored bytes with what the view shows.
  DeviceTable& Table() const { return window->Table(); }

  void AddRows(int count) {
    for (int i = 1; i <= count; ++i) {
      const std::string number = std::to_string(i);
      Table().AddDeviceRow({0, "10.0.0." + number, "SERIAL0" + number, "00:11:22:33:44:0" + number},
                           "198.18.1." + number);
    }
  }

  // The point is in the viewport's coordinates, not the window's. Mouse events for a cell must go
  // to the viewport, which is where an item view receives them; the row has to be scrolled into
  // view for the click to hit it.
  QPoint CellCentre(int row, int column) const {
    return List()->visualRect(List()->model()->index(row, column)).center();
  }
  void ClickCell(int row, int column) {
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
  }
  // The events of a real double click: press, release, press with the double
  // click, release.
  void DoubleClickAt(QPoint point) {
    QWidget* viewport = List()->viewport();
    // This first click already moves the current row and the focus to the list, so an edit open
    // elsewhere is settled before the double click itself arrives.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::mousePress(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
  }
  void DoubleClickCell(int row, int column) { DoubleClickAt(CellCentre(row, column)); }

  // Replaces the editor's text as typed: keys for plain ASCII, an input
  // method's commit for everything else.
  void TypeOver(const QString& text) {
    // With everything selected, the first key or the commit replaces the old text. An empty text
    // sends no key at all and so leaves the old text standing.
    Editor()->selectAll();
    bool ascii = true;
    // One character from 0x80 up sends the whole text through the input method, so \"设备1234\"
    // arrives as a single commit, digits included.
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(Editor(), text);
      return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers before it returns, so the event may live on the stack and the editor
    // holds the new text when TypeOver ends.
    QApplication::sendEvent(Editor(), &commit);
  }

  // A command runs in the background: the window's loop runs until it ends.
  void WaitForCommand() {
    // Up to 3000 waits of 5 ms give a command at least 15 seconds. qWait runs the event loop,
    // without which the window could not take in the command's results; a plain sleep would wait
    // in vain. When no command runs, the loop is skipped at once.
    for (int i = 0; i < 3000 && window->CommandRunning(); ++i) QTest::qWait(5);
    ASSERT_FALSE(window->CommandRunning());
  }
  // Waits for the command to end, so tests can check its results right after. Tests that watch or
  // stop a running scan send the mouse click themselves, since this helper would return only when
  // the scan is over.
  void Click(int buttonId) {
    QTest::mouseClick(Button(buttonId), Qt::LeftButton);
    WaitForCommand();
  }

  // The window's action whose menu text is `text`.
  QAction* Action(std::string_view text) const {
    for (QAction* action : window->actions()) {
      // Compares the full menu text and takes the first match. When nothing matches, the failure
      // is recorded and null returned, so callers assert on the pointer before using it.
      if (action->text() == FromUtf8(text)) return action;
    }
    ADD_FAILURE() << "no action " << text;
    return nullptr;
  }

  // The rows of the list as it shows them, cell by cell.
  std::vector<std::vector<std::string>> ShownRows() const {
    // Reads through the model and not from Table(), so the result has passed the conversion to
    // display text. It gives the export test a second opinion on what the file should hold.
    const QAbstractItemModel* model = List()->model();
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
      auto& cells = rows.emplace_back();
      for (int column = 0; column < kDeviceColumnCount; ++column) {
        cells.push_back(model->data(model->index(row, column)).toString().toStdString());
      }
    }
    return rows;
  }

  MessageLog messages;
  SaveDialogLog saveDialogs;
  // A config.ini of the test's own, which the window's settings live in.
  tests::TempDir configDir;
  ProfileWindowSettings settings{configDir.path() / "config.ini"};
  std::unique_ptr<CBrindlemoorDlg> window;
};

// --- Layout and language ---

TEST_F(WindowTest, CaptionsAndColumnsFollowTheLanguage) {
  struct Case {
    int language;
    std::vector<std::string> buttons;  // Scan, Set, Reboot
    std::vector<std::string> headings;
  };
  // The codes 0 and 12 are neither English nor Chinese. With them the buttons read \"Button1\" and
  // the list gets no columns, which the empty heading lists stand for.
  const Case cases[] = {
      {kLanguageEnglish,
       {"Scan", "Set", "Reboot"},
       {"SEQ", "SN", "DHCP", "STATIC IP", "MAC", "LIVE IP"}},
      {kLanguageChinese,
       {"扫  描", "设  置", "设备重启"},
       {"序号", "SN", "DHCP模式", "静态IP地址", "MAC地址", "当前IP地址"}},
      {0, {"Button1", "Button1", "Button1"}, {}},
      {12, {"Button1", "Button1", "Button1"}, {}},
  };
  const int widths[] = {40, 140, 80, 140, 180, 140};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Open(c.language);
    AddRows(1);
    EXPECT_EQ(Button(res::IDC_SCAN)->text().toStdString(), c.buttons[0]);
    EXPECT_EQ(Button(res::IDC_SET)->text().toStdString(), c.buttons[1]);
    EXPECT_EQ(Button(res::IDC_REBOOT)->text().toStdString(), c.buttons[2]);

    const QAbstractItemModel* model = List()->model();
    // Stops here on a wrong count, because the loop below indexes headings and widths by column.
    // For the two other language codes the count is 0 and the loop does not run.
    ASSERT_EQ(model->columnCount(), static_cast<int>(c.headings.size()));
    for (int column = 0; column < model->columnCount(); ++column) {
      SCOPED_TRACE(column);
      EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString().toStdString(),
                c.headings[column]);
      EXPECT_EQ(List()->columnWidth(column), widths[column]);
      // The sequence column is left-aligned and the others centred, headings and cells alike.
      const Qt::Alignment horizontal = column == 0 ? Qt::AlignLeft : Qt::AlignHCenter;
      const auto cellAlignment =
          model->data(model->index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
      const auto headingAlignment =
          model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
      // The mask drops the vertical flags, so the comparison holds whatever vertical alignment the
      // model adds.
      EXPECT_EQ(cellAlignment & Qt::AlignHorizontal_Mask, horizontal);
      EXPECT_EQ(headingAlignment & Qt::AlignHorizontal_Mask, horizontal);
    }
  }
}

// The pixel figures here are for the dialog font as this system's fonts
// render it: 7 × 14 base units.
constexpr res::DialogBaseUnits kBaseUnits{7, 14};

TEST_F(WindowTest, FixedSizeAndControlsAtTheirTemplatePlaces) {
  Open();
  const res::DialogBaseUnits base = BaseUnitsOf(window->font());
  // Checked first and fatally: all pixel figures below depend on the font, and with other base
  // units each of them would fail without telling anything new.
  ASSERT_EQ(base.averageCharWidth, kBaseUnits.averageCharWidth);
  ASSERT_EQ(base.charHeight, kBaseUnits.charHeight);
  EXPECT_EQ(window->windowTitle(), "Brindlemoor");
  EXPECT_EQ(window->size(), QSize(747, 506));
  // Equal minimum and maximum sizes are what keeps a user from resizing the window.
  EXPECT_EQ(window->minimumSize(), QSize(747, 506));
  EXPECT_EQ(window->maximumSize(), QSize(747, 506));
  // The figures fit together: the Set button ends at 658 + 77 = 735, as does the list at 12 + 723,
  // which leaves a margin of 12 in the 747 wide window. The buttons end at 469 + 25 = 494, again
  // 12 above the bottom.
  const std::pair<int, QRect> controls[] = {
      {res::IDC_DEVICE_TABLE, {12, 12, 723, 443}}, {res::IDC_SCAN, {12, 469, 77, 25}},
      {res::IDC_CELL_EDITOR, {236, 469, 70, 25}},  {res::IDC_REBOOT, {431, 469, 77, 25}},
      {res::IDC_SET, {658, 469, 77, 25}},
  };
  for (const auto& [id, geometry] : controls) EXPECT_EQ(Control(id)->geometry(), geometry) << id;
  EXPECT_TRUE(Editor()->isHidden());
}

TEST_F(WindowTest, DeviceTableSelectsWholeRowsAndKeepsItsLayout) {
  Open();
  QTableView* list = List();
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(list->showGrid());
  // With sorting off, a row of the view is the same row of the table. The tests rely on this when
  // they use one index for both List() and Table().
  EXPECT_FALSE(list->isSortingEnabled());
  EXPECT_TRUE(list->verticalHeader()->isHidden());
  const QHeaderView* header = list->horizontalHeader();
  EXPECT_FALSE(header->sectionsClickable());
  for (int column = 0; column < kDeviceColumnCount; ++column) {
    EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Fixed) << column;
  }
  // The selection stays as visible when another control has the focus.
  const QPalette palette = list->palette();
  EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Highlight),
            palette.color(QPalette::Active, QPalette::Highlight));
}

TEST_F(WindowTest, TabVisitsScanSetTableRebootAndNeverTheEditor) {
  for (const int rows : {0, 3}) {
    SCOPED_TRACE(rows);
    Open();
    AddRows(rows);
    // A table view can use Tab to walk through its cells. Giving it a current cell makes sure that
    // Tab still leaves the list when there is a cell to move from.
    if (rows > 0) List()->setCurrentIndex(List()->model()->index(0, 1));
    EXPECT_EQ(QApplication::focusWidget(), Button(res::IDC_SCAN));
    // One full round starting from Scan. The last entry is Scan again, so the backward round can
    // begin where the forward one ended.
    const QWidget* expected[] = {Button(res::IDC_SET), List(), Button(res::IDC_REBOOT),
                                 Button(res::IDC_SCAN)};
    for (const QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // The same round backwards from Scan: Reboot, list, Set, Scan. The indexes 2, 1, 0, 3 pick
    // them from the forward order.
    for (const QWidget* previous : {expected[2], expected[1], expected[0], expected[3]}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      EXPECT_EQ(QApplication::focusWidget(), previous) << previous->objectName().toStdString();
    }
  }
}

TEST_F(WindowTest, AboutBoxOpensFromF1AndTheContextMenuCentredOverTheWindow) {
  Open();
  const QString aboutText = FromUtf8(res::kAboutMenuText);
  QAction* about = nullptr;
  for (QAction* action : window->actions()) {
    if (action->text() == aboutText) about = action;
  }
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);

  // Must be alive before F1 is pressed, since the about box blocks inside the key click until the
  // closer's timer accepts it.
  ModalCloser closer;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  // trigger() does what choosing the menu entry does. Together with F1 that makes the two boxes
  // counted below.
  about->trigger();
  ASSERT_EQ(closer.seen.size(), 2u);
  for (const SeenModal& seen : closer.seen) {
    EXPECT_EQ(seen.objectName, QString::number(res::IDD_ABOUTBOX));
    EXPECT_EQ(seen.parent, window.get());
    // One pixel of difference is allowed, because the centre of an odd or even size is rounded to
    // a whole pixel.
    EXPECT_LE((seen.centre - window->frameGeometry().center()).manhattanLength(), 1);
  }
  EXPECT_TRUE(messages.texts.empty());
}

// --- Scan ---

TEST_F(WindowTest, ScanListsEverySimulatedDeviceInBothLanguages) {
  Simulator simulator(3);
  for (const int language : {kLanguageEnglish, kLanguageChinese}) {
    SCOPED_TRACE(language);
    messages.Clear();
    Open(language);
    // A row for a device that does not exist. It has to vanish with the scan, and selecting it
    // shows that the selection goes with it.
    Table().AddDeviceRow({0, "10.9.9.9", "STALE001", "00:00:00:00:00:99"}, "198.18.9.9");
    ClickCell(0, kColumnSequence);
    // A row found through no adapter has no tooltip.
    EXPECT_FALSE(List()->model()->data(List()->model()->index(0, 1), Qt::ToolTipRole).isValid());
    // One simulator serves both languages and keeps collecting requests, so each round counts from
    // where the last one stopped.
    const std::size_t before = simulator->Requests().size();
    Click(res::IDC_SCAN);

    EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(3)));
    EXPECT_THAT(messages.parents, ElementsAre(window.get()));
    const auto requests = simulator->Requests();
    // Fatal on a wrong count. Both requests are then checked to be the plain discovery packet sent
    // to the all-ones broadcast address.
    ASSERT_EQ(requests.size(), before + 2);  // two discovery passes
    for (std::size_t i = before; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].bytes, EncodePacket(CMD_DISCOVER));
      EXPECT_EQ(requests[i].to, kAllOnesAddress);
    }

    const QAbstractItemModel* model = List()->model();
    ASSERT_EQ(model->rowCount(), 3);
    // No selection survives into the new list, where it would name another device.
    EXPECT_TRUE(List()->selectionModel()->selectedRows().isEmpty());
    const auto devices = simulator->Devices();
    for (int row = 0; row < 3; ++row) {
      const DeviceRecord& device = devices[static_cast<std::size_t>(row)].settings;
      // Row 0 is the device at HostAddress(1), and so on. The values come from the simulator's own
      // settings, so the table is compared with what the devices hold, not with what the window
      // believes.
      const std::string shown[] = {
          std::to_string(row + 1), device.serialNumber, std::to_string(device.dhcpMode),
          device.staticIp,         device.macAddress,   FormatIpv4(HostAddress(row + 1))};
      for (int column = 0; column < kDeviceColumnCount; ++column) {
        EXPECT_EQ(model->data(model->index(row, column)).toString().toStdString(), shown[column])
            << row << "," << column;
        // Every cell's tooltip names the adapter the device answered through.
        EXPECT_EQ(model->data(model->index(row, column), Qt::ToolTipRole).toString(),
                  "Found through adapter v0 (198.18.0.1/16)")
            << row << "," << column;
      }
    }
  }
}

TEST_F(WindowTest, ScanWithNoDeviceClearsTheTableAndReportsZero) {
  Open();
  // No simulator runs, so nobody answers. The two rows show that the scan itself empties the list.
  AddRows(2);
  Click(res::IDC_SCAN);
  EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(0)));
  EXPECT_EQ(List()->model()->rowCount(), 0);
}

TEST_F(WindowTest, ScanInAnotherLanguageStillCountsTheDevices) {
  Simulator simulator(2);
  for (const int language : {0, 12}) {
    SCOPED_TRACE(language);
    messages.Clear();
    Open(language);
    Click(res::IDC_SCAN);
    EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(2)));
    // The rows are in the table although the list, having no columns, cannot show them; the count
    // in the message does not depend on the language.
    EXPECT_EQ(Table().RowCount(), 2u);
    EXPECT_EQ(List()->model()->columnCount(), 0);
  }
}

TEST_F(WindowTest, ScanShowsTheBusyCursorWhileItRuns) {
  Simulator simulator(1);
  Open();
  // The list empties once the request has left and fills as replies come:
  // both while the scan runs.
  std::vector<std::optional<Qt::CursorShape>> cursors;
  // Looks at the cursor at the moment the signal arrives. Checking after the command would be too
  // late, as the cursor is restored by then.
  const auto record = [&cursors] {
    cursors.push_back(QApplication::overrideCursor()
                          ? std::optional(QApplication::overrideCursor()->shape())
                          : std::nullopt);
  };
  QObject::connect(List()->model(), &QAbstractItemModel::modelReset, record);
  QObject::connect(List()->model(), &QAbstractItemModel::rowsInserted, record);
  Click(res::IDC_SCAN);
  // One entry for the reset that empties the list and one for the single device's row. The second
  // pass gets an answer from the same device but adds no further row.
  EXPECT_THAT(cursors, ElementsAre(Qt::BusyCursor, Qt::BusyCursor));
  EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(1)));
  // The busy cursor is already gone when the result box opens, so a user does not meet a message
  // under a waiting cursor.
  EXPECT_THAT(messages.cursors, ElementsAre(std::nullopt));
}

// Devices answering over 1.5 s, a reply every 30 ms on average: a scan that
// lasts long enough to be watched.
class SpreadDevices {
 private:
  static sim::SimulatorOptions Options() {
    sim::SimulatorOptions options;
    // Fifty devices are also the upper bound in the stop test: fewer rows than this show that the
    // scan ended early.
    options.count = 50;
    options.firstAddress = HostAddress(1);
    options.jitter = 1500ms;
    return options;
  }
  RunningSimulator simulator_{Options()};
};

TEST_F(WindowTest, RowsShowWhileTheScanRunsAndStopKeepsThem) {
  for (const int language : {kLanguageEnglish, kLanguageChinese}) {
    SCOPED_TRACE(language);
    // Devices of their own for each scan: none still answers the one before.
    SpreadDevices devices;
    messages.Clear();
    Open(language);
    AddRows(2);
    // Kept because the caption depends on the language and turns into Stop during the scan;
    // afterwards the button must show this text again.
    const QString scanCaption = Button(res::IDC_SCAN)->text();
    int paints = 0;
    PaintCounter counter(List()->viewport(), paints);
    QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);

    // Rows arrive while the scan still runs, and the window says so.
    for (int i = 0; i < 400 && List()->model()->rowCount() < 10; ++i) QTest::qWait(5);
    // If the scan had already ended, nothing below would say anything about a running one, so the
    // test stops here.
    ASSERT_TRUE(window->CommandRunning());
    EXPECT_GE(List()->model()->rowCount(), 10);
    // Rows in the model alone would not prove that a user sees them. A paint event before the scan
    // ends shows that the view was redrawn meanwhile.
    EXPECT_GT(paints, 0);
    EXPECT_EQ(Button(res::IDC_SCAN)->text(),
              language == kLanguageChinese ? QStringLiteral("停止") : QStringLiteral("Stop"));
    // During a scan this button is the Stop button, so it has to stay usable while Set and Reboot
    // are disabled.
    EXPECT_TRUE(Button(res::IDC_SCAN)->isEnabled());
    EXPECT_FALSE(Button(res::IDC_SET)->isEnabled());
    EXPECT_FALSE(Button(res::IDC_REBOOT)->isEnabled());
    EXPECT_TRUE(
        window->windowTitle().startsWith(QStringLiteral("Brindlemoor — Scanning: pass 1 of 2, ")))
        << window->windowTitle().toStdString();

    // Stop ends it at once, with what has arrived.
    QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);
    WaitForCommand();
    // Read after the command has ended, because more rows may have come in since the tenth. The
    // message must tell this final number, not the one at the press.
    const int shown = List()->model()->rowCount();
    EXPECT_GE(shown, 10);
    EXPECT_LT(shown, 50);
    EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(static_cast<unsigned>(shown))));
    EXPECT_EQ(Button(res::IDC_SCAN)->text(), scanCaption);
    EXPECT_TRUE(Button(res::IDC_SET)->isEnabled());
    EXPECT_TRUE(Button(res::IDC_REBOOT)->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brindlemoor"));
    // Destroys the window while this round's devices still run; the next round brings its own
    // devices and opens its own window.
    window.reset();
  }
}

// Tens of thousands of replies at once take the window several ticks to
// show. Stopped amid them, the scan still shows every row it found before it
// tells their count.
TEST_F(WindowTest, ABurstStoppedHalfwayShowsEveryRowItFound) {
  constexpr std::size_t kBurst = 30000;
  sim::SimulatorOptions options;
  options.count = kBurst;  // all answering from the simulator's address
  RunningSimulator simulator(options);
  Open();
  std::vector<std::string> texts;
  std::vector<int> rowsAtMessage;
  // Replaces the fixture's log for this test, because the number of rows has to be taken at the
  // very moment the message appears. A look after the scan could not tell rows shown before the
  // message from rows shown after it.
  const auto previous = SetMessageBoxHandler([&](QWidget*, const QString& text, const QString&) {
    texts.push_back(text.toStdString());
    rowsAtMessage.push_back(List()->model()->rowCount());
  });
  QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);
  // Waits in steps of 1 ms for the first rows only, so that the second press falls into the burst
  // with many replies still to be shown.
  for (int i = 0; i < 1000 && List()->model()->rowCount() == 0; ++i) QTest::qWait(1);
  QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);
  WaitForCommand();
  // The handler refers to locals of this test, so the fixture's log goes back in before they leave
  // scope.
  SetMessageBoxHandler(previous);
  const int shown = List()->model()->rowCount();
  EXPECT_GT(shown, 0);
  // Exactly one message, and the list already had its final number of rows when it appeared. The
  // lines below check that the text and the table give the same number.
  EXPECT_THAT(rowsAtMessage, ElementsAre(shown));
  EXPECT_THAT(texts, ElementsAre(messages::DevicesFound(static_cast<unsigned>(shown))));
  EXPECT_EQ(window->Table().RowCount(), static_cast<std::size_t>(shown));
}

TEST_F(WindowTest, ClosingTheWindowEndsARunningScan) {
  SpreadDevices devices;
  Open();
  QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);
  for (int i = 0; i < 400 && List()->model()->rowCount() == 0; ++i) QTest::qWait(5);
  ASSERT_TRUE(window->CommandRunning());
  // close() itself ends the scan: the command is no longer running when the call returns, so no
  // wait stands between this and the checks.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->CommandRunning());
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(WindowTest, ScanThatCannotOpenThePortSaysSoOnceAndKeepsTheList) {
  Simulator simulator(2);
  Open();
  AddRows(2);
  // Copies, not references, so they still show the old contents if the scan should change the
  // rows.
  const std::vector<DeviceTable::Row> before{Table().RowAt(0), Table().RowAt(1)};
  UdpSocket holder;  // another program on the tool's port
  ASSERT_TRUE(holder.Open());
  // Address 0 takes the port on all local addresses, so the window's own attempt to listen there
  // fails.
  ASSERT_TRUE(holder.Bind({0, LOCAL_PORT})) << LastSocketError();
  Click(res::IDC_SCAN);
  // A scan has two passes, but the failure is told once.
  ASSERT_EQ(messages.texts.size(), 1u);
  // Only the beginning and the words \"in use\" are compared, since the reason comes from the
  // operating system and its wording differs.
  EXPECT_THAT(messages.texts[0], testing::StartsWith("Cannot listen on UDP port 8011: "));
  EXPECT_THAT(messages.texts[0], testing::HasSubstr("in use"));
  EXPECT_EQ((std::vector{Table().RowAt(0), Table().RowAt(1)}), before);
  EXPECT_EQ(List()->model()->rowCount(), 2);
  EXPECT_TRUE(simulator->Requests().empty());
}

// --- Editing in place ---

// Where the editor goes is the presenter's rule; here, that a double click
// reaches it with the right cell and the editor lands where it says.
TEST_F(WindowTest, DoubleClickLaysTheEditorOverTheCell) {
  Open();
  AddRows(3);
  // The bytes are code page 936 for 设备. The literal is split because a hex escape takes in every
  // hex digit that follows: without the break, \"\\xB81234\" would be read as one oversized
  // character.
  Table().SetCell(2, kColumnSerialNumber,
                  "\xC9\xE8\xB1\xB8"
                  "1234");
  DoubleClickCell(2, kColumnSerialNumber);
  QLineEdit* editor = Editor();
  ASSERT_TRUE(editor->isVisible());
  // Over the third row's cell of the 140 pixels wide column, one pixel
  // beyond it on each side, and on top where a person looks for it.
  EXPECT_EQ(editor->geometry(), QRect(53, 67, 142, 19));
  // The point is the middle of the editor: 53 + 71 = 124 and 67 + 9 = 76. childAt returns the
  // topmost visible child there, so the list does not cover the editor.
  EXPECT_EQ(window->childAt(124, 76), editor);
  EXPECT_EQ(editor->text(), "设备1234");
  // The text is not selected on opening, so typing adds to it. This is why TypeOver selects
  // everything first.
  EXPECT_FALSE(editor->hasSelectedText());
  EXPECT_TRUE(editor->hasFocus());
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(messages.texts.empty());
}

TEST_F(WindowTest, FocusLossCommitsThroughTheColumnRule) {
  struct Case {
    int column;
    QString typed;
    std::optional<std::string> stored;  // the cell's bytes when accepted
  };
  // The column rules are the cell editor's (cell_editing_test); here, that
  // what is typed reaches them, as code page 936 bytes where accepted.
  const Case cases[] = {
      {kColumnSerialNumber, "ABCDEFGH", "ABCDEFGH"},
      {kColumnSerialNumber, "设备1234",
       "\xC9\xE8\xB1\xB8"
       "1234"},
      {kColumnStaticIp, "10.0.0.999", std::nullopt},
  };
  Open();
  AddRows(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.typed.toStdString());
    messages.Clear();
    // The stored bytes and the shown text are kept separately, because they differ for Chinese
    // text and both must survive a refused edit.
    const std::string before = Table().Cell(0, c.column);
    const QModelIndex cell = List()->model()->index(0, c.column);
    const QString shownBefore = cell.data().toString();
    DoubleClickCell(0, c.column);
    TypeOver(c.typed);
    // Makes sure that the typing arrived complete. Otherwise a refusal below could come from a
    // text the editor had cut short.
    ASSERT_EQ(Editor()->text(), c.typed);
    ClickCell(1, kColumnSequence);  // the focus goes to the list

    EXPECT_EQ(Table().Cell(0, c.column), c.stored.value_or(before));
    // An accepted text is read back in Unicode as it was typed, although the table holds code page
    // 936 bytes, so the conversion is checked in both directions.
    EXPECT_EQ(cell.data().toString(), c.stored ? c.typed : shownBefore);
    if (c.stored) {
      EXPECT_TRUE(messages.texts.empty());
    } else {
      EXPECT_THAT(messages.texts, ElementsAre(messages::kFormatError));
    }
    EXPECT_TRUE(Editor()->isHidden());
    // The hidden editor is left empty after acceptance and refusal alike, so no old text can be
    // committed to another cell later.
    EXPECT_TRUE(Editor()->text().isEmpty());
  }
}

TEST_F(WindowTest, EnterCommitsAndEscAbandonsWithoutClosingTheWindow) {
  struct Case {
    Qt::Key key;
    QString typed;
    std::string cell;
    std::vector<std::string> messages;
  };
  // The cases build on each other: the cell goes from SERIAL01 to ABCDEFGH to NEWSN001, then the
  // refused \"ABC\" and the abandoned \"ESCAPED1\" both leave NEWSN001. Changing their order
  // changes the expected cells.
  const Case cases[] = {
      {Qt::Key_Return, "ABCDEFGH", "ABCDEFGH", {}},
      {Qt::Key_Enter, "NEWSN001", "NEWSN001", {}},
      {Qt::Key_Return, "ABC", "NEWSN001", {std::string(messages::kFormatError)}},
      {Qt::Key_Escape, "ESCAPED1", "NEWSN001", {}},
  };
  Open();
  AddRows(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.typed.toStdString());
    messages.Clear();
    DoubleClickCell(0, kColumnSerialNumber);
    TypeOver(c.typed);
    QTest::keyClick(Editor(), c.key);
    EXPECT_EQ(Table().Cell(0, kColumnSerialNumber), c.cell);
    EXPECT_EQ(messages.texts, c.messages);
    EXPECT_TRUE(Editor()->isHidden());
    EXPECT_TRUE(Editor()->text().isEmpty());
    EXPECT_FALSE(Editor()->hasFocus());
    // Esc on the list or a button closes the window, as KeyboardRules shows. While the editor is
    // open the key must end the edit and go no further.
    EXPECT_TRUE(window->isVisible());
  }
}

TEST_F(WindowTest, F2OpensTheEditorOnTheSelectedRowAndTabMovesItAlongTheRow) {
  Open();
  AddRows(2);
  ClickCell(1, kColumnSequence);  // selects the row; the list takes the focus
  ASSERT_EQ(QApplication::focusWidget(), List());
  // Visible and focused is not enough, since the editor could stand over the wrong cell. The
  // cell's centre is mapped from the viewport to the window, and the topmost child at that point
  // must be the editor.
  const auto editorOver = [this](int row, int column) {
    const QRect cell = List()->visualRect(List()->model()->index(row, column));
    return Editor()->isVisible() && Editor()->hasFocus() &&
           window->childAt(List()->viewport()->mapTo(window.get(), cell.center())) == Editor();
  };

  QTest::keyClick(List(), Qt::Key_F2);
  EXPECT_TRUE(editorOver(1, kColumnSerialNumber));
  EXPECT_EQ(Editor()->text(), "SERIAL02");

  TypeOver("ABCDEFGH");
  // Tab first stores the serial number, then opens the editor on the next column of the same row.
  QTest::keyClick(Editor(), Qt::Key_Tab);
  EXPECT_EQ(Table().Cell(1, kColumnSerialNumber), "ABCDEFGH");
  EXPECT_EQ(List()->model()->index(1, kColumnSerialNumber).data().toString(), "ABCDEFGH");
  EXPECT_TRUE(editorOver(1, kColumnDhcp));
  EXPECT_EQ(Editor()->text(), "0");

  // Going back settles the DHCP cell with its unchanged \"0\", which is accepted without a
  // message.
  QTest::keyClick(Editor(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(editorOver(1, kColumnSerialNumber));
  EXPECT_EQ(Editor()->text(), "ABCDEFGH");

  QTest::keyClick(Editor(), Qt::Key_Escape);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, DoubleClickOnAnotherCellEndsTheOpenEditFirst) {
  Open();
  AddRows(2);
  // The second round starts from the ABCDEFGH stored in the first, which is why the old value is
  // read anew in each.
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    messages.Clear();
    const std::string typed = accepted ? "ABCDEFGH" : "ABC";
    const std::string before = Table().Cell(0, kColumnSerialNumber);
    DoubleClickCell(0, kColumnSerialNumber);
    TypeOver(QString::fromStdString(typed));
    // Pressing on the other cell takes the focus and so settles the first edit. A refusal shows
    // its message, yet the editor still opens on the new cell.
    DoubleClickCell(1, kColumnMac);

    EXPECT_EQ(Table().Cell(0, kColumnSerialNumber), accepted ? typed : before);
    EXPECT_EQ(messages.texts.size(), accepted ? 0u : 1u);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_TRUE(Editor()->hasFocus());
    EXPECT_EQ(Editor()->text().toStdString(), Table().Cell(1, kColumnMac));
    // Closes the editor so that the next round begins without an open edit.
    QTest::keyClick(Editor(), Qt::Key_Escape);
  }
}

TEST_F(WindowTest, ScrollingOrMinimisingSettlesTheEditInTheRowItWasOpenedOn) {
  struct Move {
    const char* name;
    std::function<void()> apply;
  };
  // A notch is 120 units, and a negative angle scrolls down, so wheel(5) sends one event of -600.
  const auto wheel = [this](int notches) {
    QWidget* viewport = List()->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent event(at, viewport->mapToGlobal(at), {}, {0, -120 * notches}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  };
  const Move moves[] = {
      {"five wheel notches", [&] { wheel(5); }},
      {"a page down the scroll bar",
       [this] { List()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
      {"the scroll bar dragged to the end",
       [this] { List()->verticalScrollBar()->setValue(List()->verticalScrollBar()->maximum()); }},
      {"minimised", [this] { window->showMinimized(); }},
  };
  Open();
  // Enough rows that each way of scrolling really moves the list away from row 2.
  AddRows(1000);
  const std::string original = Table().Cell(2, kColumnSerialNumber);
  for (const Move& move : moves) {
    for (const std::string typed : {"NEWSN003", "ABC"}) {
      SCOPED_TRACE(testing::Message() << move.name << ", " << typed);
      messages.Clear();
      // Undoes what the round before left behind: a minimised window, a lost focus, a scrolled
      // list and a changed cell. Row 2 has to be back in view before it can be double-clicked.
      window->showNormal();
      Activate();
      List()->scrollToTop();
      Table().SetCell(2, kColumnSerialNumber, original);
      // At three rows a notch, five notches move the list by 15 rows, so row 17 comes to stand
      // where row 2 was. An edit tied to the place on the screen and not to its row would end up
      // here.
      const DeviceTable::Row neighbour = Table().RowAt(17);

      DoubleClickCell(2, kColumnSerialNumber);
      TypeOver(QString::fromStdString(typed));
      move.apply();

      // Settled at once, in the row it was opened on; the editor is gone
      // rather than standing over another row's cell.
      EXPECT_TRUE(Editor()->isHidden());
      // Holds for the two texts of this loop: \"NEWSN003\" has eight characters and is accepted,
      // \"ABC\" is refused.
      const bool accepted = typed.size() == 8;
      EXPECT_EQ(Table().Cell(2, kColumnSerialNumber), accepted ? typed : original);
      EXPECT_EQ(Table().RowAt(17), neighbour);
      EXPECT_EQ(messages.texts,
                accepted ? std::vector<std::string>{}
                         : std::vector<std::string>{std::string(messages::kFormatError)});
      // Enter now reaches no editor, so it changes nothing anywhere.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                      Qt::Key_Return);
      // A minimised window may leave no focus widget, so the key press above falls back to the
      // window itself.
      EXPECT_EQ(Table().RowAt(17), neighbour);
    }
  }
}

// --- Set and Reboot ---

// Which command runs after an edit is the presenter's rule; here, that the
// press of a button that ended a refused edit is dropped, and only that one.
TEST_F(WindowTest, APressThatEndsARefusedEditIsDroppedAndTheNextRuns) {
  Simulator simulator(2);
  Open();
  Click(res::IDC_SCAN);
  messages.Clear();
  // The scan has already sent its requests, so the checks below count from here.
  const std::size_t before = simulator->Requests().size();
  DoubleClickCell(0, kColumnSerialNumber);
  TypeOver("ABCDEFG");
  ASSERT_TRUE(Editor()->hasFocus());
  // The press takes the focus from the editor, the seven characters are refused, and the reboot is
  // not run: the message is there but no request has gone out.
  Click(res::IDC_REBOOT);
  EXPECT_THAT(messages.texts, ElementsAre(messages::kFormatError));
  EXPECT_EQ(simulator->Requests().size(), before);

  messages.Clear();
  // The same button again, now with no edit open. The row is still selected from the double click,
  // so the reboot goes to its device.
  Click(res::IDC_REBOOT);
  EXPECT_THAT(messages.texts, ElementsAre(messages::kRebootSuccess));
  EXPECT_EQ(simulator->Requests().size(), before + 1);
}

TEST_F(WindowTest, SetSendsTheSelectedRowAsItShows) {
  Simulator simulator(2);
  struct Case {
    const char* name;
    std::optional<int> selected;
    int column;
    std::optional<std::string> text;  // put into row 1 before the press
    std::string_view message;
    // Tells whether the simulator gets a request, which is separate from success: a device that
    // refuses the settings did receive them, while an unused address or a refused format leaves no
    // trace.
    bool reachesDevice;
  };
  const Case cases[] = {
      {"nothing selected", std::nullopt, kColumnDhcp, "1", messages::kSelectDevice, false},
      {"the row as listed", 1, kColumnSerialNumber, std::nullopt, messages::kSuccess, true},
      {"edited row", 1, kColumnDhcp, "0", messages::kSuccess, true},
      {"device refuses the settings", 1, kColumnStaticIp, "abc", messages::kFail, true},
      {"nobody at the live address", 1, kColumnLiveIp, "198.18.1.99", messages::kFail, false},
      {"static address too long for its field", 1, kColumnStaticIp, "00000000000010.1",
       messages::kFormatError, false},
  };
  Open();
  Click(res::IDC_SCAN);
  ASSERT_EQ(Table().RowCount(), 2u);
  // The row as the scan listed it. Each case starts from this copy, so changes made for one case
  // do not reach the next.
  const DeviceTable::Row listed = Table().RowAt(1);
  // The row as listed sends exactly the device's own settings.
  EXPECT_EQ(
      SetRequestFor(listed),
      EncodePacket(CMD_SET_CONFIG,
                   std::get<RecordBytes>(EncodeDeviceRecord(simulator->Devices()[1].settings))));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    for (int column = 1; column < kDeviceColumnCount; ++column) {
      // Starts at column 1, leaving the sequence number alone.
      Table().SetCell(1, column, listed[column]);
    }
    if (c.text) Table().SetCell(1, c.column, *c.text);
    // The click of the round before would otherwise still select the row, and the case with
    // nothing selected would send a request.
    List()->clearSelection();
    if (c.selected) ClickCell(*c.selected, kColumnSequence);
    const std::size_t before = simulator->Requests().size();
    Click(res::IDC_SET);

    EXPECT_THAT(messages.texts, ElementsAre(c.message));
    const auto requests = simulator->Requests();
    ASSERT_EQ(requests.size(), before + (c.reachesDevice ? 1 : 0));
    if (!c.reachesDevice) continue;
    const Bytes& sent = requests.back().bytes;
    // The length is checked before the first eight bytes are compared, so that the range up to
    // begin() + 8 is known to exist.
    ASSERT_EQ(sent.size(), 60u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8),
              (Bytes{0x21, 0x33, 0x12, 0x34, 0x13, 0x00, 0x00, 0x00}));
    // Built from the row as it stands after the press, so it also holds for the edited and the
    // refused settings. Row index 1 belongs to the second device, hence HostAddress(2) below.
    EXPECT_EQ(sent, SetRequestFor(Table().RowAt(1)));
    EXPECT_EQ(requests.back().to, HostAddress(2));
  }
}

TEST_F(WindowTest, SetIsRecordedWithTheValuesTheScanListedAndTheValuesSent) {
  Simulator simulator(2);
  const tests::TempDir folder;
  // The file lies in a temporary folder of its own, so the lines counted later can only come from
  // this test.
  const auto logPath = folder.path() / "audit.jsonl";
  AuditLog log(AuditProgram::kWindow, AppendToFile(tests::Utf8(logPath)),
               messages::AuditLogUnwritable);
  Open();
  window->RecordChanges(&log);
  Click(res::IDC_SCAN);
  ASSERT_EQ(Table().RowCount(), 2u);
  // Taken before the edit: these are the values the log has to give as \"before\", while the new
  // serial number belongs under \"after\".
  const DeviceTable::Row listed = Table().RowAt(1);
  DoubleClickCell(1, kColumnSerialNumber);
  TypeOver("NEWSN001");
  QTest::keyClick(Editor(), Qt::Key_Return);
  // Selects the row again after Enter has closed the editor, since Set works on the selected row.
  ClickCell(1, kColumnSequence);
  Click(res::IDC_SET);

  std::vector<nlohmann::json> lines;
  std::istringstream file(tests::ReadAll(logPath));
  // One JSON object to a line. parse throws on a line that is not complete JSON, so a torn record
  // fails the test.
  for (std::string line; std::getline(file, line);) lines.push_back(nlohmann::json::parse(line));
  // One Set leaves two lines: the intent, then the outcome, which alone is checked for a status.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["event"], "intent");
  EXPECT_EQ(lines[1]["event"], "outcome");
  EXPECT_EQ(lines[1]["status"], "success");
  // Both lines carry the full set of values, so either can be read without the other. The static
  // address is the same before and after because only the serial number was edited.
  for (const nlohmann::json& line : lines) {
    EXPECT_EQ(line["program"], "window");
    EXPECT_EQ(line["action"], "set");
    EXPECT_EQ(line["target"], "198.18.1.2");
    EXPECT_EQ(line["mac"], listed[kColumnMac]);
    EXPECT_EQ(line["before"]["sn"], listed[kColumnSerialNumber]);
    EXPECT_EQ(line["before"]["static_ip"], listed[kColumnStaticIp]);
    EXPECT_EQ(line["after"]["sn"], "NEWSN001");
    EXPECT_EQ(line["after"]["static_ip"], listed[kColumnStaticIp]);
  }
}

TEST_F(WindowTest, RebootAsksTheSelectedDeviceAndLeavesTheTable) {
  Simulator simulator(2);
  struct Case {
    const char* name;
    std::optional<int> selected;
    std::string liveIp;  // of row 1
    std::string_view message;
  };
  const Case cases[] = {
      {"nothing selected", std::nullopt, "198.18.1.2", messages::kSelectDevice},
      {"listed device answers", 1, "198.18.1.2", messages::kRebootSuccess},
      {"nobody at the live address", 1, "198.18.1.99", messages::kFail},
  };
  Open();
  Click(res::IDC_SCAN);
  ASSERT_EQ(Table().RowCount(), 2u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    // Set anew in each round, as the table keeps the address of the round before.
    Table().SetCell(1, kColumnLiveIp, c.liveIp);
    List()->clearSelection();
    if (c.selected) ClickCell(*c.selected, kColumnSequence);
    // Copied after the live address is set, so the comparison below covers only what the reboot
    // might change.
    const std::vector<DeviceTable::Row> rows{Table().RowAt(0), Table().RowAt(1)};
    const std::size_t before = simulator->Requests().size();
    Click(res::IDC_REBOOT);

    EXPECT_THAT(messages.texts, ElementsAre(c.message));
    EXPECT_EQ(rows, (std::vector{Table().RowAt(0), Table().RowAt(1)}));
    EXPECT_EQ(Table().RowCount(), 2u);
    const auto requests = simulator->Requests();
    const bool reached = c.message == messages::kRebootSuccess;
    ASSERT_EQ(requests.size(), before + (reached ? 1 : 0));
    if (reached) {
      EXPECT_EQ(requests.back().bytes, EncodePacket(CMD_REBOOT));
      EXPECT_EQ(requests.back().to, HostAddress(2));
    }
  }
}

TEST_F(WindowTest, RebootSucceedsOnlyWhenTheSelectedDeviceAnswers) {
  // The selected row's address hears the request but never answers; another
  // device does, once the request has come.
  struct Case {
    const char* name;
    std::string replyMac;
    std::string_view message;
  };
  // The list's only row has the MAC 00:11:22:33:44:01. A reply with that MAC counts as the
  // device's answer even from another address; a reply with another MAC does not.
  const Case cases[] = {
      {"a device not listed answers", "02:00:00:00:00:77", messages::kFail},
      {"the row's MAC answers from another address", "00:11:22:33:44:01", messages::kRebootSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    Open();
    AddRows(1);
    Table().SetCell(0, kColumnLiveIp, "198.18.1.8");
    ClickCell(0, kColumnSequence);
    UdpSocket asked;
    // Takes the place of the selected device at 198.18.1.8. It must be bound before the press, or
    // the request would find no one listening.
    ASSERT_TRUE(asked.Open() && asked.Bind({HostAddress(8), DEVICE_PORT})) << LastSocketError();
    const DeviceRecord stranger{0, "10.0.0.77", "STRANGER", c.replyMac};
    // Needs a thread of its own, because Click() keeps the test's thread in the window's event
    // loop until the command ends.
    std::thread answer([&stranger, &asked] {
      // Waiting for the request keeps the order: the reply goes out only after the window has
      // asked. The ASSERT ends just the lambda if nothing comes within ten seconds.
      ASSERT_EQ(asked.WaitReadable(10s), UdpSocket::Wait::kReadable);
      UdpSocket socket;
      ASSERT_TRUE(socket.Open() && socket.Bind({HostAddress(7), 0})) << LastSocketError();
      const auto reply = EncodeDiscoveryReply(std::get<RecordBytes>(EncodeDeviceRecord(stranger)));
      EXPECT_TRUE(socket.SendTo(reply, {*ParseIpv4Text("198.18.0.1"), LOCAL_PORT}));
    });
    Click(res::IDC_REBOOT);
    // The thread uses stranger and asked by reference, so it has to end before they leave scope at
    // the end of the round.
    answer.join();
    EXPECT_THAT(messages.texts, ElementsAre(c.message));
    // Either way the reply is a device not listed at that address yet, which
    // becomes a row: even the row's MAC from another address is another row.
    ASSERT_EQ(Table().RowCount(), 2u);
    EXPECT_EQ(Table().Cell(1, kColumnLiveIp), "198.18.1.7");
  }
}

// Each column's limit is the presenter test's; here, that the detail reaches
// the box and nothing reaches the device.
TEST_F(WindowTest, SetOfTextsTooLongForTheDeviceSaysWhichColumn) {
  Simulator simulator(1);
  Open();
  AddRows(1);
  // Set directly in the table, so the twelve characters reach Set without passing the editor's
  // rule.
  Table().SetCell(0, kColumnSerialNumber, "ABCDEFGHIJKL");
  ClickCell(0, kColumnSequence);
  Click(res::IDC_SET);
  EXPECT_THAT(messages.texts, ElementsAre(messages::kFormatError));
  EXPECT_THAT(messages.details, ElementsAre("SN is 12 bytes long; at most 11 fit"));
  EXPECT_TRUE(simulator->Requests().empty());
}

TEST_F(WindowTest, KeyboardRules) {
  struct Case {
    const char* name;
    int focus;  // control id
    Qt::Key key;
    std::vector<std::string> messages;
    bool windowStays;
  };
  // No simulator runs in this test, so a scan that was started reports zero devices. No row is
  // selected either, so Set and Reboot show the request to select one; each message thus proves
  // which command the key started.
  const std::string none = messages::DevicesFound(0);
  const std::string select(messages::kSelectDevice);
  const Case cases[] = {
      {"Enter on Scan scans", res::IDC_SCAN, Qt::Key_Return, {none}, true},
      {"keypad Enter on Scan scans", res::IDC_SCAN, Qt::Key_Enter, {none}, true},
      {"Enter on Set sets", res::IDC_SET, Qt::Key_Return, {select}, true},
      {"Enter on Reboot reboots", res::IDC_REBOOT, Qt::Key_Return, {select}, true},
      {"Space on Set sets", res::IDC_SET, Qt::Key_Space, {select}, true},
      {"Enter on the table does nothing", res::IDC_DEVICE_TABLE, Qt::Key_Return, {}, true},
      {"Esc on the table closes the window", res::IDC_DEVICE_TABLE, Qt::Key_Escape, {}, false},
      {"Esc on a button closes the window", res::IDC_SET, Qt::Key_Escape, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.Clear();
    // A new window in every round, since two of the keys close it.
    Open();
    AddRows(2);
    Control(c.focus)->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), Control(c.focus));
    QTest::keyClick(Control(c.focus), c.key);
    // Returns at once for keys that start no command, so all cases can share it.
    WaitForCommand();
    EXPECT_EQ(messages.texts, c.messages);
    EXPECT_EQ(window->isVisible(), c.windowStays);
  }
}

// --- Export ---

namespace fs = std::filesystem;

using tests::ReadAll;

// Names only, in whatever order the system lists them. The tests expect a single entry, so the
// order does not matter to them.
std::vector<fs::path> Listing(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// The six cells of each row an exported file holds, read back.
std::vector<std::vector<std::string>> RowsOf(const std::string& file, OutputFormat format) {
  std::vector<std::vector<std::string>> rows;
  if (format == OutputFormat::kJson) {
    for (const auto& device : nlohmann::json::parse(file)) {
      auto& cells = rows.emplace_back();
      // The keys are in column order, so the cells line up with those of ShownRows(). at() throws
      // when a key is missing, and get<std::string>() when a value is not text, the sequence
      // number included.
      for (const char* key : {"seq", "sn", "dhcp", "static_ip", "mac", "live_ip"}) {
        cells.push_back(device.at(key).get<std::string>());
      }
    }
    return rows;
  }
  // Records after the headings; the simulated devices' cells need no quotes.
  std::size_t at = file.find("\r\n") + 2;
  // Each pass takes the text up to the next line end and then steps over its two characters. Text
  // after the last line end would not be read as a row.
  for (std::size_t end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
    auto& cells = rows.emplace_back();
    std::string_view record(file.data() + at, end - at);
    for (int column = 0; column < kDeviceColumnCount; ++column) {
      // The last cell has no comma after it: find gives npos, substr then takes the whole rest,
      // and npos + 1 wraps around to 0, so nothing more is removed.
      const std::size_t comma = record.find(',');
      cells.emplace_back(record.substr(0, comma));
      record.remove_prefix(comma + 1);
    }
  }
  return rows;
}

TEST_F(WindowTest, ExportWritesTheListAsTheCommandLinePrintsItFromCtrlSAndTheContextMenu) {
  Simulator simulator(3);
  Open();
  Click(res::IDC_SCAN);
  ASSERT_EQ(Table().RowCount(), 3u);
  QAction* exportAction = Action(res::kExportMenuText);
  ASSERT_NE(exportAction, nullptr);
  EXPECT_EQ(exportAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);

  struct Case {
    const char* name;
    std::function<void()> open;
    const char* chosen;
    int filter;  // 0 CSV, 1 JSON
    const char* written;
    OutputFormat format;
  };
  // The shortcut belongs to the window, so it is tried from different focus widgets. The key goes
  // to the widget that has the focus, as it would from a real keyboard.
  const auto ctrlS = [this](QWidget* focus) {
    focus->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
  };
  // An extension in the chosen name decides the format and is kept as typed: devices.JSON stays
  // JSON although the CSV filter is set. Without one the filter decides and its extension is
  // added, so \"devices\" with filter 1 becomes devices.json.
  const Case cases[] = {
      {"Ctrl+S on Scan", [&] { ctrlS(Button(res::IDC_SCAN)); }, "devices.csv", 0, "devices.csv",
       OutputFormat::kCsv},
      {"Ctrl+S on the list", [&] { ctrlS(List()); }, "devices", 1, "devices.json",
       OutputFormat::kJson},
      {"context menu, JSON by name", [&] { exportAction->trigger(); }, "devices.JSON", 0,
       "devices.JSON", OutputFormat::kJson},
      {"context menu, CSV by filter", [&] { exportAction->trigger(); }, "devices", 0, "devices.csv",
       OutputFormat::kCsv},
      // The edit is settled first, and the file holds it.
      {"Ctrl+S in the cell editor",
       [&] {
         DoubleClickCell(1, kColumnStaticIp);
         TypeOver("10.20.30.40");
         ctrlS(Editor());
       },
       "devices.csv", 0, "devices.csv", OutputFormat::kCsv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for every case, so its listing can hold only what this export wrote.
    tests::TempDir dir;
    messages.Clear();
    saveDialogs.answer = {dir.path() / c.chosen, c.filter};
    // The dialog log is not cleared between cases, so the check counts from here and looks at the
    // last entry.
    const std::size_t asked = saveDialogs.parents.size();
    c.open();

    ASSERT_EQ(saveDialogs.parents.size(), asked + 1);
    EXPECT_EQ(saveDialogs.parents.back(), window.get());
    EXPECT_EQ(saveDialogs.offered.back(), QStringList({"CSV (*.csv)", "JSON (*.json)"}));
    EXPECT_EQ(saveDialogs.firstSelected.back(), "CSV (*.csv)");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(Editor()->isHidden());
    // Compares the whole folder, so an additional file left beside the export would be noticed
    // too.
    EXPECT_EQ(Listing(dir.path()), std::vector<fs::path>{c.written});
    const std::string file = ReadAll(dir.path() / c.written);
    // The file must match the formatter's output byte for byte. The next line reads it back and
    // compares it with the list as shown, so a fault in the formatter itself would not go unseen.
    EXPECT_EQ(file, FormatTable(Table(), c.format));
    EXPECT_EQ(RowsOf(file, c.format), ShownRows());
  }
  EXPECT_EQ(Table().Cell(1, kColumnStaticIp), "10.20.30.40");
}

// The reasons are export_file_test's; here, that one reaches the box.
TEST_F(WindowTest, ExportThatCannotWriteSaysWhyAndLeavesTheFolderAsItWas) {
  Simulator simulator(2);
  Open();
  Click(res::IDC_SCAN);
  tests::TempDir dir;
  // A folder under the chosen name cannot be written as a file, whatever rights the user running
  // the tests has.
  fs::create_directory(dir.path() / "devices.csv");
  saveDialogs.answer = {dir.path() / "devices.csv", 0};
  messages.Clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_THAT(messages.texts, ElementsAre(messages::kExportFailed));
  EXPECT_THAT(
      messages.details,
      ElementsAre("Cannot write " + (dir.path() / "devices.csv").string() + ": it is a folder"));
  EXPECT_THAT(messages.parents, ElementsAre(window.get()));
  EXPECT_EQ(Listing(dir.path()), std::vector<fs::path>{"devices.csv"});
  EXPECT_TRUE(fs::is_empty(dir.path() / "devices.csv"));
}

TEST_F(WindowTest, ExportCancelledWritesNothing) {
  Open();
  AddRows(2);
  // Where a file with no folder of its own would go.
  tests::TempDir dir;
  // Changing the current folder affects the whole process, so the old one is kept and put back
  // right after the key press, before the checks and before the temporary folder is removed.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  saveDialogs.answer = {};
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  fs::current_path(previous);
  EXPECT_EQ(saveDialogs.parents.size(), 1u);
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(WindowTest, ExportWaitsWhileAScanRuns) {
  SpreadDevices devices;
  Open();
  QAction* exportAction = Action(res::kExportMenuText);
  ASSERT_NE(exportAction, nullptr);
  tests::TempDir dir;
  saveDialogs.answer = {dir.path() / "devices.csv", 0};
  // Sent directly and not through Click(), which would return only after the scan, when the export
  // is allowed again.
  QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);
  for (int i = 0; i < 400 && List()->model()->rowCount() == 0; ++i) QTest::qWait(5);
  ASSERT_TRUE(window->CommandRunning());

  // The list is still changing: the entry is greyed and Ctrl+S asks nothing.
  EXPECT_FALSE(exportAction->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  // The answer was already set to a real path, so a dialog wrongly opened here would have been
  // logged and would have written a file.
  EXPECT_TRUE(saveDialogs.parents.empty());

  // Stopped, the scan leaves its rows to export.
  QTest::mouseClick(Button(res::IDC_SCAN), Qt::LeftButton);
  WaitForCommand();
  EXPECT_TRUE(exportAction->isEnabled());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saveDialogs.parents.size(), 1u);
  // Keeps the comparison below from passing with a list that holds no rows.
  EXPECT_GT(Table().RowCount(), 0u);
  EXPECT_EQ(ReadAll(dir.path() / "devices.csv"), FormatTableCsv(Table()));
}

// --- The real message box and save dialog ---

TEST_F(WindowTest, MessagesShowAsWarningBoxesTitledWithTheProgramName) {
  Simulator simulator(1);
  // Back to the real box; the log puts the original handler back at the end.
  SetMessageBoxHandler({});
  // The message log stays empty from here on, since the real boxes do not go through it; the
  // checks use the closer's records.
  Open();
  AddRows(1);
  {
    // Each block has its own closer, so the count of seen boxes starts at zero again.
    ModalCloser closer;
    Click(res::IDC_SET);
    ASSERT_EQ(closer.seen.size(), 1u);
    const SeenModal& box = closer.seen[0];
    EXPECT_TRUE(box.isMessageBox);
    EXPECT_EQ(box.text, FromUtf8(messages::kSelectDevice));
    EXPECT_EQ(box.title, ApplicationTitle());
    // The title comes from the running program's name, which here is the test's own.
    EXPECT_EQ(box.title, "ui_test");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.parent, window.get());
  }
  {
    // The refusal shows while the press that ended the edit is on its way,
    // and that press still does not run the command.
    Activate();
    ModalCloser closer;
    DoubleClickCell(0, kColumnSerialNumber);
    TypeOver("ABCDEFG");
    ASSERT_TRUE(Editor()->hasFocus());
    Click(res::IDC_SET);
    ASSERT_EQ(closer.seen.size(), 1u);
    EXPECT_EQ(closer.seen[0].text, FromUtf8(messages::kFormatError));
    // Covers both presses: the first had no row selected and the second ended a refused edit, so
    // neither sent anything.
    EXPECT_TRUE(simulator->Requests().empty());
  }
}

TEST_F(WindowTest, ExportAsksThroughTheRealSaveDialog) {
  // Back to the real dialog; the log puts the original handler back at the end.
  SetSaveDialogHandler({});
  Open();
  AddRows(2);
  tests::TempDir dir;
  struct Seen {
    QWidget* parent = nullptr;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList filters;
    QString firstFilter;
  };
  std::vector<Seen> seen;
  bool cancel = false;
  // Answers each dialog from the event loop its exec() runs: the JSON filter
  // and a name without an extension, or Cancel.
  QTimer answerer;
  answerer.callOnTimeout([&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen.push_back({dialog->parentWidget(), dialog->acceptMode(), dialog->nameFilters(),
                    dialog->selectedNameFilter()});
    if (cancel) {
      dialog->reject();
      return;
    }
    dialog->selectNameFilter("JSON (*.json)");
    // A visible dialog leaves the name alone while its name field has the
    // focus, as it has once the window system activated the dialog.
    if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
    dialog->selectFile(QString::fromStdU16String((dir.path() / "devices").u16string()));
    // QFileDialog's own accept, which checks the name, is only reached as a QDialog's.
    static_cast<QDialog*>(dialog)->accept();
  });
  answerer.start(10);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  cancel = true;
  Activate();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);

  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& dialog : seen) {
    EXPECT_EQ(dialog.parent, window.get());
    EXPECT_EQ(dialog.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.filters, QStringList({"CSV (*.csv)", "JSON (*.json)"}));
    EXPECT_EQ(dialog.firstFilter, "CSV (*.csv)");
  }
  EXPECT_TRUE(messages.texts.empty());
  EXPECT_EQ(Listing(dir.path()), std::vector<fs::path>{"devices.json"});
  EXPECT_EQ(ReadAll(dir.path() / "devices.json"), FormatTableJson(Table()));
}

// --- Address ranges and the refresh ---

// The context menu's Ranges… opens the dialog; a range that cannot be asked
// is told there, and what it takes goes into config.ini and into the scans,
// whose rows say the range they were asked through.
TEST_F(WindowTest, RangesFromTheContextMenuAreKeptAndScanned) {
  Simulator simulator(3);
  Open();
  std::vector<std::string> shown;
  // Types into the dialog from the loop its exec() runs: first a text it
  // refuses, then one it takes.
  QTimer typist;
  int step = 0;
  typist.callOnTimeout([&] {
    auto* dialog = qobject_cast<CRangesDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* edit = dialog->findChild<QPlainTextEdit*>(QString::number(res::IDC_RANGES_EDIT));
    ASSERT_NE(edit, nullptr);
    if (step == 0) shown.push_back(edit->toPlainText().toStdString());
    edit->setPlainText(step == 0 ? "10.77" : "198.18.1.1-198.18.1.2\n");
    ++step;
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  typist.start(10);
  Action(res::kRangesMenuText)->trigger();
  typist.stop();

  EXPECT_THAT(shown, ElementsAre(""));
  EXPECT_THAT(messages.texts, ElementsAre(messages::kRangesRefused));
  EXPECT_THAT(messages.details[0], testing::StartsWith("10.77 is not an address range"));
  EXPECT_EQ(ReadAll(configDir.path() / "config.ini"), "[Scan]\nRanges=198.18.1.1-198.18.1.2\n");

  messages.Clear();
  Click(res::IDC_SCAN);
  ASSERT_EQ(Table().RowCount(), 3u);
  std::set<std::string> tips;
  const QAbstractItemModel* model = List()->model();
  for (int row = 0; row < 3; ++row) {
    tips.insert(
        model->data(model->index(row, kColumnMac), Qt::ToolTipRole).toString().toStdString());
  }
  EXPECT_EQ(tips,
            (std::set<std::string>{
                "Found through adapter v0 (198.18.0.1/16)",
                "Found through range 198.18.1.1-198.18.1.2, out of adapter v0 (198.18.0.1/16)"}));
  std::size_t unicasts = 0;
  for (const auto& request : simulator->Requests()) unicasts += request.to != kAllOnesAddress;
  EXPECT_EQ(unicasts, 4u);  // two addresses, two passes
}

// The context menu's Refresh every 15 s is checked and kept in config.ini;
// each refresh brings the values devices show now and leaves the selection.
TEST_F(WindowTest, RefreshFromTheContextMenuScansAgainAndKeepsTheSelection) {
  Simulator simulator(2);
  Open();
  Click(res::IDC_SCAN);
  ASSERT_EQ(Table().RowCount(), 2u);
  ClickCell(1, kColumnMac);
  QAction* refresh = Action(res::kRefreshMenuText);
  EXPECT_TRUE(refresh->isCheckable());
  EXPECT_FALSE(refresh->isChecked());
  refresh->trigger();
  EXPECT_TRUE(refresh->isChecked());
  EXPECT_EQ(ReadAll(configDir.path() / "config.ini"), "[Scan]\nRefresh=1\n");

  // The first device takes a new serial number from elsewhere; then the
  // refresh timer is made quick.
  DeviceTable elsewhere;
  RecordingNotifier notices;
  DeviceCommands commands(elsewhere, notices, kCommandWords);
  RowSettings changed = Table().ReadRow(0);
  changed.record.serialNumber = "REFRESHD";
  ASSERT_TRUE(commands.SetConfig(changed).Succeeded());
  QTimer* timer = nullptr;
  for (QTimer* candidate : window->findChildren<QTimer*>()) {
    if (std::chrono::milliseconds(candidate->interval()) == kRefreshInterval) timer = candidate;
  }
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  timer->setInterval(10);
  for (int i = 0; i < 3000 && Table().Cell(0, kColumnSerialNumber) != "REFRESHD"; ++i) {
    QTest::qWait(5);
  }
  timer->stop();
  WaitForCommand();
  EXPECT_EQ(Table().Cell(0, kColumnSerialNumber), "REFRESHD");
  EXPECT_EQ(ShownRows()[0][kColumnSerialNumber], "REFRESHD");
  ASSERT_EQ(List()->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(List()->selectionModel()->selectedRows()[0].row(), 1);
  EXPECT_TRUE(Button(res::IDC_SET)->isEnabled());
  // Only the first scan said what it found.
  EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(2)));
}

// --- Conflicts ---

// Four devices: the first and third share a static address with DHCP off,
// the second and fourth a serial number; the second also has the first's
// static address, but takes its address by DHCP.
TEST_F(WindowTest, CellsSharedWithAnotherRowAreTintedAndTheTooltipNamesTheRows) {
  auto devices = sim::MakeDevices(4, HostAddress(1));
  // The conflicts expected below rest on these DHCP settings, so they are checked before the
  // devices are changed.
  ASSERT_EQ(devices[0].settings.dhcpMode, 0u);
  ASSERT_EQ(devices[1].settings.dhcpMode, 1u);
  ASSERT_EQ(devices[2].settings.dhcpMode, 0u);
  // Shares the address but uses DHCP, so it must not count as a conflict: the second device's
  // address cell stays untinted and its tooltip speaks of the serial number only.
  devices[1].settings.staticIp = devices[0].settings.staticIp;
  devices[2].settings.staticIp = devices[0].settings.staticIp;
  devices[3].settings.serialNumber = devices[1].settings.serialNumber;
  sim::SimulatorOptions options;
  options.firstAddress = HostAddress(1);
  RunningSimulator simulator(options, devices);

  Open();
  Click(res::IDC_SCAN);
  ASSERT_THAT(messages.texts, ElementsAre(messages::DevicesFound(4)));
  const QAbstractItemModel* model = List()->model();
  // Rows by device, whatever order the replies came in.
  int rowOf[4];
  for (int row = 0; row < 4; ++row) {
    // The MACs are still distinct in this test, so they tell which device a row belongs to.
    const std::string mac = model->data(model->index(row, kColumnMac)).toString().toStdString();
    for (int device = 0; device < 4; ++device) {
      if (devices[static_cast<std::size_t>(device)].settings.macAddress == mac) rowOf[device] = row;
    }
  }
  const QColor tint(res::kConflictTint.red, res::kConflictTint.green, res::kConflictTint.blue);
  // Takes pairs of device and column, and checks all 24 cells, so a tint in a wrong place fails as
  // well as a missing one.
  auto expectTinted = [&](std::vector<std::pair<int, int>> tinted) {
    for (int device = 0; device < 4; ++device) {
      for (int column = 0; column < kDeviceColumnCount; ++column) {
        const bool expected =
            std::find(tinted.begin(), tinted.end(), std::pair(device, column)) != tinted.end();
        const QVariant background =
            model->data(model->index(rowOf[device], column), Qt::BackgroundRole);
        // A cell without a tint gives no background at all; the invalid QColor() stands for that
        // on both sides of the comparison.
        EXPECT_EQ(background.isValid() ? background.value<QColor>() : QColor(),
                  expected ? tint : QColor())
            << "device " << device << ", column " << column;
      }
    }
  };
  expectTinted({{0, kColumnStaticIp},
                {2, kColumnStaticIp},
                {1, kColumnSerialNumber},
                {3, kColumnSerialNumber}});

  // Tooltips name rows as the list numbers them, from 1: a device in row index 2 is called row 3.
  const auto seq = [&](int device) { return std::to_string(rowOf[device] + 1); };
  const std::string adapter = "Found through adapter v0 (198.18.0.1/16)";
  const std::string tips[] = {adapter + "\nSame static address as row " + seq(2),
                              adapter + "\nSame serial number as row " + seq(3),
                              adapter + "\nSame static address as row " + seq(0),
                              adapter + "\nSame serial number as row " + seq(1)};
  // The tooltip belongs to the row, so it is the same over each of its cells, including those
  // without a tint.
  for (int device = 0; device < 4; ++device) {
    for (int column = 0; column < kDeviceColumnCount; ++column) {
      EXPECT_EQ(model->data(model->index(rowOf[device], column), Qt::ToolTipRole)
                    .toString()
                    .toStdString(),
                tips[device])
          << "device " << device << ", column " << column;
    }
  }

  // As painted: the tint, and the selection over it in a selected row.
  ClickCell(rowOf[0], kColumnSequence);
  // Grabs what the viewport really paints. The point three pixels in from the corner lies inside
  // the cell, clear of its edge and of the centred text.
  const auto painted = [&](int device, int column) {
    const QImage image = List()->viewport()->grab().toImage();
    const QRect cell = List()->visualRect(model->index(rowOf[device], column));
    return image.pixelColor(cell.topLeft() + QPoint(3, 3));
  };
  EXPECT_EQ(painted(2, kColumnStaticIp), tint);
  // The first device's cell is tinted as well, but its row is selected, and the selection colour
  // wins.
  EXPECT_EQ(painted(0, kColumnStaticIp), List()->palette().color(QPalette::Highlight));
  EXPECT_EQ(painted(2, kColumnMac), List()->palette().color(QPalette::Base));

  // Another address for the third device: the first one's cell changes too,
  // and the view is told so.
  QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
  // The address was shared by the first and third devices. Changing the third ends the conflict
  // for both, so a cell in a row nobody edited has to be redrawn.
  DoubleClickCell(rowOf[2], kColumnStaticIp);
  TypeOver("192.168.9.9");
  QTest::keyClick(Editor(), Qt::Key_Return);
  ASSERT_EQ(Table().Cell(static_cast<std::size_t>(rowOf[2]), kColumnStaticIp), "192.168.9.9");
  expectTinted({{1, kColumnSerialNumber}, {3, kColumnSerialNumber}});
  EXPECT_EQ(model->data(model->index(rowOf[0], kColumnStaticIp), Qt::ToolTipRole).toString(),
            FromUtf8(adapter));
  for (const int device : {0, 2}) {
    const bool told =
        std::any_of(changes.begin(), changes.end(), [&](const QList<QVariant>& change) {
          // The arguments of dataChanged are the top left index, the bottom right index and the
          // roles. An empty list of roles means that all may have changed.
          const auto top = change[0].value<QModelIndex>();
          const auto bottom = change[1].value<QModelIndex>();
          const auto roles = change[2].value<QList<int>>();
          // The signal may cover a larger range, so it is enough that the address cell lies within
          // it. Without such a signal the view would keep showing the old tint.
          return top.row() <= rowOf[device] && rowOf[device] <= bottom.row() &&
                 top.column() <= kColumnStaticIp && kColumnStaticIp <= bottom.column() &&
                 (roles.isEmpty() || roles.contains(Qt::BackgroundRole));
        });
    EXPECT_TRUE(told) << "device " << device;
  }
  // The edited row is selected now; the other one shows untinted.
  EXPECT_EQ(painted(0, kColumnStaticIp), List()->palette().color(QPalette::Base));
  EXPECT_THAT(messages.texts, ElementsAre(messages::DevicesFound(4)));
}

// Two devices answering with one MAC from addresses of their own are two
// rows, whose MAC cells are tinted and whose tooltips name each other.
TEST_F(WindowTest, DevicesSharingAMacAreBothListedWithTheMacTinted) {
  auto devices = sim::MakeDevices(3, HostAddress(1));
  // Everything else stays as MakeDevices gave it, so the MAC is the only thing the two devices
  // share.
  devices[2].settings.macAddress = devices[0].settings.macAddress;
  sim::SimulatorOptions options;
  options.firstAddress = HostAddress(1);
  RunningSimulator simulator(options, devices);

  Open();
  Click(res::IDC_SCAN);
  ASSERT_THAT(messages.texts, ElementsAre(messages::DevicesFound(3)));
  const QAbstractItemModel* model = List()->model();
  ASSERT_EQ(model->rowCount(), 3);
  const QColor tint(res::kConflictTint.red, res::kConflictTint.green, res::kConflictTint.blue);
  // The MAC cannot serve as the key here, since two rows have the same one; their live addresses
  // still differ.
  std::map<std::string, int> rowOf;  // by live address
  for (int row = 0; row < 3; ++row) {
    rowOf[model->data(model->index(row, kColumnLiveIp)).toString().toStdString()] = row;
  }
  const int first = rowOf[FormatIpv4(devices[0].address)];
  const int third = rowOf[FormatIpv4(devices[2].address)];
  const int second = rowOf[FormatIpv4(devices[1].address)];
  const std::string adapter = "Found through adapter v0 (198.18.0.1/16)";
  // Runs in both directions, so each of the two rows must be tinted and must name the other.
  for (const auto& [row, other] : {std::pair(first, third), std::pair(third, first)}) {
    const QVariant background = model->data(model->index(row, kColumnMac), Qt::BackgroundRole);
    EXPECT_EQ(background.value<QColor>(), tint) << row;
    EXPECT_EQ(model->data(model->index(row, kColumnMac), Qt::ToolTipRole).toString().toStdString(),
              adapter + "\nSame MAC as row " + std::to_string(other + 1));
  }
  // The device with a MAC of its own gets no background, so the tint is not simply applied to the
  // whole column.
  EXPECT_FALSE(model->data(model->index(second, kColumnMac), Qt::BackgroundRole).isValid());
}

}  // namespace
}  // namespace brindlemoor::qt
