/*
 * Tests editing a table cell in place: where the editor is laid, which column Tab leads to, and
 * what becomes of the typed text. An edit starts with Begin, which returns the cell's text as
 * UTF-8, and ends with Finish, which checks the typed text against the column's rule and stores
 * accepted text as code page 936 bytes, or with Abandon. Finish without an open edit changes
 * nothing and says so. The table is handed to both Begin and Finish and may change in between. The
 * last tests cover the dialog's units, controls, captions and column headings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "presenter/cell_editing.h"
#include "res/dialog_template.h"
#include "table/device_columns.h"

namespace brindlemoor {
namespace {

// The arguments are the cell as x, y, width and height, the column's width, and the list's corner.
// In the first case x is 40 + 11 + 1 = 52 and y is 19 + 11 + 1 = 31; the width is 140 + 2 = 142
// and the height 17 + 2 = 19.
TEST(CellEditorRect, SitsOverTheCellOnePixelInFromTheListBorder) {
  // The list's outer corner at 11,11 of the window; the cell (40,19)-(180,36)
  // in a column 140 pixels wide.
  EXPECT_EQ(CellEditorRect({40, 19, 140, 17}, 140, {11, 11}), (PixelRect{52, 31, 142, 19}));
  // The width follows the column, not the cell.
  EXPECT_EQ(CellEditorRect({0, 0, 100, 17}, 80, {0, 0}), (PixelRect{1, 1, 82, 19}));
}

TEST(EditableColumns, TabWalksTheRowsEditableCellsAndStopsAtItsEnds) {
  EXPECT_EQ(FirstEditableColumn(), kColumnSerialNumber);
  struct Case {
    int from;
    CellStep step;
    // No value at either end: the walk neither wraps around nor goes on to another row.
    std::optional<int> to;
  };
  const Case cases[] = {
      {kColumnSerialNumber, CellStep::kNext, kColumnDhcp},
      {kColumnDhcp, CellStep::kNext, kColumnStaticIp},
      {kColumnStaticIp, CellStep::kNext, kColumnMac},
      {kColumnMac, CellStep::kNext, kColumnLiveIp},
      {kColumnLiveIp, CellStep::kNext, std::nullopt},
      {kColumnLiveIp, CellStep::kPrevious, kColumnMac},
      {kColumnDhcp, CellStep::kPrevious, kColumnSerialNumber},
      // The sequence number is never stepped onto.
      {kColumnSerialNumber, CellStep::kPrevious, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdjacentEditableColumn(c.from, c.step), c.to)
        << c.from << (c.step == CellStep::kNext ? " next" : " previous");
  }
}

class CellEditSessionTest : public testing::Test {
 protected:
  // Row 0 is plain ASCII. The serial number in row 1 is five bytes: two Chinese characters in code
  // page 936, then FF, which has no character there. The record lists DHCP, static address, serial
  // number and MAC; the live address comes separately.
  void SetUp() override {
    table.AddDeviceRow({0, "10.0.0.5", "AB123456", "00:11:22:33:44:55"}, "198.18.1.1");
    table.AddDeviceRow({1, "10.0.0.6", "\xC9\xE8\xB1\xB8\xFF", "00:11:22:33:44:66"}, "198.18.1.2");
  }
  DeviceTable table;
  CellEditSession session;
};

TEST_F(CellEditSessionTest, OpensOnlyOnEditableCellsOfExistingRows) {
  struct Case {
    int row;
    int column;
    std::optional<std::string> shown;
  };
  // The refused cases lie just outside the table: row -1, row 2 of a table with rows 0 and 1, and
  // the column after the last.
  const Case cases[] = {
      {0, kColumnSerialNumber, "AB123456"},    {0, kColumnDhcp, "0"},
      {0, kColumnLiveIp, "198.18.1.1"},        {0, kColumnSequence, std::nullopt},
      {-1, kColumnSerialNumber, std::nullopt}, {2, kColumnSerialNumber, std::nullopt},
      {0, kDeviceColumnCount, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(session.Begin(table, c.row, c.column), c.shown) << c.row << "," << c.column;
    // The session is reused, so a refused Begin must also end the edit opened by the case before
    // it.
    EXPECT_EQ(session.IsEditing(), c.shown.has_value());
  }
  // A double click on the sequence column still records where it was.
  session.Begin(table, 1, kColumnSequence);
  // These tell where the last Begin pointed, even though it was refused and no edit is open.
  EXPECT_EQ(session.Row(), 1);
  EXPECT_EQ(session.Column(), kColumnSequence);
}

TEST_F(CellEditSessionTest, CommitFollowsTheColumnRule) {
  struct Case {
    int column;
    std::string typed;
    CellEditSession::Commit result;
    std::string cell;  // what the cell holds afterwards
  };
  // Serial numbers are measured in code page 936 bytes, not characters: 设备1234 is 2 x 2 + 4 = 8
  // and passes, ABCDEFG is 7 and fails. A NUL is refused even at the right length. The live
  // address has no format to meet; it fails only on a character the code page lacks.
  const Case cases[] = {
      {kColumnSerialNumber, "ABCDEFGH", CellEditSession::Commit::kAccepted, "ABCDEFGH"},
      {kColumnSerialNumber, "ABCDEFG", CellEditSession::Commit::kRefused, "AB123456"},
      {kColumnSerialNumber, "设备1234", CellEditSession::Commit::kAccepted,
       "\xC9\xE8\xB1\xB8"
       "1234"},
      {kColumnSerialNumber,
       "AB\xF0\x9F\x98\x80"
       "3456",
       CellEditSession::Commit::kRefused, "AB123456"},
      {kColumnSerialNumber, std::string("ABCD\0FGH", 8), CellEditSession::Commit::kRefused,
       "AB123456"},
      // No code page 936 form.
      {kColumnSerialNumber, "שלום1234", CellEditSession::Commit::kRefused, "AB123456"},
      {kColumnDhcp, "1", CellEditSession::Commit::kAccepted, "1"},
      {kColumnDhcp, "true", CellEditSession::Commit::kRefused, "0"},
      {kColumnStaticIp, "10.0.0.1", CellEditSession::Commit::kAccepted, "10.0.0.1"},
      {kColumnStaticIp, "10.0.0.999", CellEditSession::Commit::kRefused, "10.0.0.5"},
      {kColumnStaticIp, "255.255.255.255", CellEditSession::Commit::kRefused, "10.0.0.5"},
      {kColumnMac, "AA:BB:CC:DD:EE:FF", CellEditSession::Commit::kAccepted, "AA:BB:CC:DD:EE:FF"},
      {kColumnMac, "AA:BB:CC:DD:EE:FG", CellEditSession::Commit::kRefused, "00:11:22:33:44:55"},
      {kColumnMac, "AA:BB:CC:DD:EE:FF ", CellEditSession::Commit::kRefused, "00:11:22:33:44:55"},
      {kColumnLiveIp, "hello", CellEditSession::Commit::kAccepted, "hello"},
      {kColumnLiveIp, "", CellEditSession::Commit::kAccepted, ""},
      {kColumnLiveIp,
       "198.18.1.\xF0\x9F\x98\x80",  // an emoji
       CellEditSession::Commit::kRefused, "198.18.1.1"},
  };
  for (const auto& c : cases) {
    // A new table each time, so that a refused edit can be checked against the original value
    // whatever earlier cases stored.
    DeviceTable fresh;
    fresh.AddDeviceRow({0, "10.0.0.5", "AB123456", "00:11:22:33:44:55"}, "198.18.1.1");
    ASSERT_TRUE(session.Begin(fresh, 0, c.column));
    EXPECT_EQ(session.Finish(fresh, c.typed), c.result) << c.typed;
    EXPECT_EQ(fresh.Cell(0, c.column), c.cell) << c.typed;
    // A refusal closes the edit too; trying again takes another Begin.
    EXPECT_FALSE(session.IsEditing());
  }
}

TEST_F(CellEditSessionTest, UntouchedTextKeepsBytesThatCannotBeShown) {
  const auto shown = session.Begin(table, 1, kColumnSerialNumber);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, "设备\xEF\xBF\xBD");
  // Five bytes fail the serial-number rule, but they are judged as they are,
  // not as the replacement character that stands in for the last one.
  EXPECT_EQ(session.Finish(table, *shown), CellEditSession::Commit::kRefused);
  // This column accepts any bytes left as they were, so what gets stored can be seen. Typed text
  // equal to the text shown counts as untouched and leaves FF in the cell; the replacement
  // character itself is never encoded.
  table.SetCell(1, kColumnLiveIp, "\xFF");
  ASSERT_TRUE(session.Begin(table, 1, kColumnLiveIp));
  EXPECT_EQ(session.Finish(table, "\xEF\xBF\xBD"), CellEditSession::Commit::kAccepted);
  EXPECT_EQ(table.Cell(1, kColumnLiveIp), "\xFF");
}

TEST_F(CellEditSessionTest, NothingToCommitWhenNotEditingOrTheRowIsGone) {
  EXPECT_EQ(session.Finish(table, "ABCDEFGH"), CellEditSession::Commit::kNotEditing);
  ASSERT_TRUE(session.Begin(table, 1, kColumnSerialNumber));
  // The row existed at Begin but is gone by Finish, which therefore has to check it again before
  // writing.
  table.Clear();
  EXPECT_EQ(session.Finish(table, "ABCDEFGH"), CellEditSession::Commit::kNotEditing);
  ASSERT_TRUE(session.Begin(table, 0, kColumnSerialNumber) == std::nullopt);
  // Abandon may be called with no edit open.
  session.Abandon();
  EXPECT_FALSE(session.IsEditing());
}

// A horizontal unit is a quarter of the font's average width, a vertical one an eighth of its
// height. With the 6 by 12 font, 3 units across are 3 x 6 / 4 = 4.5, so 5 pixels, and 5 down are 5
// x 12 / 8 = 7.5, so 8.
TEST(DialogTemplate, DialogUnitsScaleWithTheFont) {
  // An 8 by 16 pixel font: a horizontal unit is 2 pixels, a vertical one 2.
  EXPECT_EQ(res::ToPixels({7, 7, 413, 253}, {8, 16}), (PixelRect{14, 14, 826, 506}));
  // Halves round away from zero, as Windows rounds them.
  EXPECT_EQ(res::ToPixels({1, 1, 3, 5}, {6, 12}), (PixelRect{2, 2, 5, 8}));
  // The average width of the 52-letter sample, rounded half up.
  EXPECT_EQ(res::AverageCharWidth(52 * 6), 6);
  EXPECT_EQ(res::AverageCharWidth(338), 7);  // 6.5 per letter
}

TEST(DialogTemplate, MainWindowHoldsItsControlsInTabOrder) {
  const auto& controls = res::kMainDialog.controls;
  // The loop below runs over the controls and indexes ids with the same number, so a larger count
  // must stop here.
  ASSERT_EQ(controls.size(), 5u);
  const int ids[] = {1003, 1005, 1006, 1007, 1008};
  for (std::size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(controls[i].id, ids[i]);
  EXPECT_EQ(res::kMainDialog.width, 427);
  EXPECT_EQ(res::kMainDialog.height, 289);
}

TEST(DialogTemplate, CaptionsAndColumnsFollowTheLanguage) {
  struct Case {
    int language;
    const char* scan;
    const char* firstHeading;
    std::size_t columns;
  };
  // Languages 10 and 11 have texts. Any other number tried here gets no captions and an empty
  // column list, not a default language.
  const Case cases[] = {{10, "扫  描", "序号", 6},
                        {11, "Scan", "SEQ", 6},
                        {0, nullptr, nullptr, 0},
                        {12, nullptr, nullptr, 0}};
  for (const auto& c : cases) {
    const auto captions = res::ButtonCaptionsFor(c.language);
    const auto columns = DeviceColumnsFor(c.language);
    ASSERT_EQ(columns.size(), c.columns) << c.language;
    ASSERT_EQ(captions.has_value(), c.scan != nullptr) << c.language;
    // Without captions there are no columns either, so columns[0] below would not exist.
    if (!c.scan) continue;
    EXPECT_EQ(captions->scan, c.scan);
    EXPECT_EQ(columns[0].heading, c.firstHeading);
    int width = 0;
    for (const auto& column : columns) width += column.width;
    // The widths add up to the same total in both languages, however they are shared out.
    EXPECT_EQ(width, 720);
  }
}

}  // namespace
}  // namespace brindlemoor
