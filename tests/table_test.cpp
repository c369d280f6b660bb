/*
 * Checks how replies become table rows, how cell texts are judged, and how text passes between
 * UTF-8 and code page 936. The table tests feed device records to AddDeviceRow, which returns 1
 * for a new row and 0 for a device already shown, and then read the cells back. Edits through
 * SetCell change what later replies are compared with, and an observer writes down each notice so
 * that its order and timing can be checked. The validation and text tests are tables of inputs
 * with their expected results and need no DeviceTable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/ipv4_text.h"
#include "table/cell_validation.h"
#include "table/device_table.h"
#include "text/cp936_text.h"

namespace brindlemoor {
namespace {

// DHCP mode and static IP are the same for all, so what tells rows apart in these tests is the MAC
// and the address passed beside the record.
DeviceRecord Device(const std::string& mac, const std::string& sn = "AB123456") {
  return {1, "10.0.0.5", sn, mac};
}

TEST(DeviceTable, RowsAreNumberedInArrivalOrderWithTheirCells) {
  DeviceTable table;
  // The DHCP cell shows the 7 just as it arrived. Reading the row back for sending is stricter and
  // gives 0 for it.
  EXPECT_EQ(table.AddDeviceRow({7, "10.0.0.5", "SN000001", "00:11:22:33:44:55"}, "198.18.1.1"), 1);
  EXPECT_EQ(table.AddDeviceRow(Device("00:11:22:33:44:66"), "198.18.1.2"), 1);
  ASSERT_EQ(table.RowCount(), 2u);
  EXPECT_THAT(table.RowAt(0), testing::ElementsAre("1", "SN000001", "7", "10.0.0.5",
                                                   "00:11:22:33:44:55", "198.18.1.1"));
  // Rows are counted from 0, but the sequence cell starts at 1.
  EXPECT_EQ(table.Cell(1, kColumnSequence), "2");
}

NetworkAdapter Adapter(const char* name, const char* address, int prefixLength) {
  return {name, 2, *ParseIpv4Text(address), prefixLength, true, false, true};
}

// A row stands for one device: one MAC text answering from one address,
// heard through adapters whose networks overlap. The table shows what each
// reply left.
TEST(DeviceTable, ARowIsOneMacAnsweringFromOneAddressOnOneNetwork) {
  const NetworkAdapter cable = Adapter("eth0", "192.168.1.20", 24);
  const NetworkAdapter wifi = Adapter("wlan0", "192.168.1.21", 24);  // the same LAN
  const NetworkAdapter wider = Adapter("eth1", "192.168.0.1", 16);   // holds cable's network
  const NetworkAdapter twin = Adapter("eth2", "192.168.2.20", 24);   // another cell
  const std::string mac = "00:11:22:33:44:55";
  struct Reply {
    std::string mac;
    std::string live;
    // Null stands for a reply whose adapter is not known.
    const NetworkAdapter* adapter = nullptr;
  };
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    std::vector<std::string> rows;  // MAC, LIVE IP, adapter
  };
  const Case cases[] = {
      {"the same MAC from another address",
       {{mac, "192.168.1.5", &cable}, {mac, "192.168.1.6", &cable}},
       {mac + " 192.168.1.5 eth0", mac + " 192.168.1.6 eth0"}},
      {"the same MAC and address again: a repeated reply, a second pass",
       {{mac, "192.168.1.5", &cable}, {mac, "192.168.1.5", &cable}, {mac, "192.168.1.5", &cable}},
       {mac + " 192.168.1.5 eth0"}},
      {"through two adapters on one LAN (cable and Wi-Fi)",
       {{mac, "192.168.1.5", &cable}, {mac, "192.168.1.5", &wifi}},
       {mac + " 192.168.1.5 eth0"}},
      {"through adapters whose networks nest",
       {{mac, "192.168.1.5", &wider}, {mac, "192.168.1.5", &cable}},
       {mac + " 192.168.1.5 eth1"}},
      {"through adapters on networks apart: twin cells",
       {{mac, "192.168.1.5", &cable},
        {mac, "192.168.1.5", &twin},
        {mac, "192.168.1.5", &twin},
        {mac, "192.168.1.5", &wifi}},
       {mac + " 192.168.1.5 eth0", mac + " 192.168.1.5 eth2"}},
      {"through no known adapter: no network tells it apart",
       {{mac, "192.168.1.5"}, {mac, "192.168.1.5", &cable}, {mac, "192.168.1.5", &twin}},
       {mac + " 192.168.1.5 "}},
      {"MAC texts compare byte for byte",
       {{"aa:bb:cc:dd:ee:ff", "192.168.1.5"},
        {"AA:BB:CC:DD:EE:FF", "192.168.1.5"},
        {"aa:bb:cc:dd:ee:ff ", "192.168.1.5"}},
       {"aa:bb:cc:dd:ee:ff 192.168.1.5 ", "AA:BB:CC:DD:EE:FF 192.168.1.5 ",
        "aa:bb:cc:dd:ee:ff  192.168.1.5 "}},
      {"an empty MAC text, once for each address",
       {{"", "192.168.1.5"}, {"", "192.168.1.5"}, {"", "192.168.1.6"}},
       {" 192.168.1.5 ", " 192.168.1.6 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceTable table;
    int added = 0;
    for (const Reply& reply : c.replies) {
      // Adds up the returned 0s and 1s, so the sum must equal the number of rows left.
      added += table.AddDeviceRow(Device(reply.mac), std::string(reply.live), reply.adapter);
    }
    std::vector<std::string> rows;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      const NetworkAdapter* adapter = table.AdapterOf(row);
      // A row without an adapter ends in a bare space, which is why some expected texts do so too.
      rows.push_back(table.Cell(row, kColumnMac) + " " + table.Cell(row, kColumnLiveIp) + " " +
                     (adapter ? adapter->name : ""));
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(added, static_cast<int>(c.rows.size()));
  }
}

TEST(DeviceTable, ARepeatedReplyKeepsTheRowUnchanged) {
  DeviceTable table;
  table.AddDeviceRow(Device("00:11:22:33:44:55", "FIRST001"), "198.18.1.1");
  // The second reply carries another serial number, but MAC and address decide, and the row is not
  // refreshed.
  EXPECT_EQ(table.AddDeviceRow(Device("00:11:22:33:44:55", "SECOND02"), "198.18.1.1"), 0);
  ASSERT_EQ(table.RowCount(), 1u);
  EXPECT_EQ(table.Cell(0, kColumnSerialNumber), "FIRST001");
}

// A reply is compared with what the MAC and LIVE IP cells show now.
TEST(DeviceTable, RowsStandForTheDevicesTheirEditedCellsShow) {
  DeviceTable table;
  table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1");
  table.AddDeviceRow(Device("00:00:00:00:00:02"), "198.18.1.2");

  // Row 1 shows row 0's MAC at its own address.
  table.SetCell(1, kColumnMac, "00:00:00:00:00:01");
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.2"), 0);
  // Row 1 gave up this MAC when it was edited, so the device it first stood for is new again and
  // becomes row 2.
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:02"), "198.18.1.2"), 1);
  // Row 0 shows another address: its former one is nobody's any more.
  table.SetCell(0, kColumnLiveIp, "198.18.1.9");
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.9"), 0);
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1"), 1);
  // Row 0 and row 3 show one device now; the table keeps both.
  table.SetCell(3, kColumnLiveIp, "198.18.1.9");
  table.SetCell(0, kColumnMac, "00:00:00:00:00:07");
  // Row 0 no longer shows this device, but row 3 still does. An index that knew one row per device
  // and dropped it along with row 0 would add a row here.
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.9"), 0);
  table.SetCell(3, kColumnMac, "00:00:00:00:00:08");
  // With row 3 edited too, nobody shows the device, and it becomes row 4 with sequence number 5.
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.9"), 1);
  EXPECT_EQ(table.Cell(4, kColumnSequence), "5");
  // Editing another column touches nothing of it.
  table.SetCell(2, kColumnSerialNumber, "00:00:00:00:00:09");
  // The MAC text now stands in a serial number cell, which must not count as a match.
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:09"), "198.18.1.2"), 1);
  EXPECT_EQ(table.RowCount(), 6u);
}

TEST(DeviceTable, ClearEmptiesRowsAndIndexAndRestartsNumbering) {
  DeviceTable table;
  table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1");
  // The lookup of known devices must go with the rows, or the same reply would be taken for a
  // repeat below and add nothing.
  table.Clear();
  EXPECT_EQ(table.RowCount(), 0u);
  EXPECT_EQ(table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1"), 1);
  EXPECT_EQ(table.Cell(0, kColumnSequence), "1");
}

TEST(DeviceTable, ManyRowsStayDistinct) {
  DeviceTable table;
  constexpr int kRows = 50000;
  for (int i = 0; i < kRows; ++i)
    table.AddDeviceRow(Device("mac" + std::to_string(i)), "198.18.1.1");
  // Asks again for every 997th device, 51 in all, spread over the whole table. They share one
  // address, so the MAC text alone has to find the row.
  for (int i = 0; i < kRows; i += 997)
    EXPECT_EQ(table.AddDeviceRow(Device("mac" + std::to_string(i)), "198.18.1.1"), 0);
  EXPECT_EQ(table.RowCount(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(table.Cell(kRows - 1, kColumnSequence), std::to_string(kRows));
}

TEST(DeviceTable, ReadRowTakesTheCellsAsTheyShow) {
  struct Case {
    std::string dhcpCell;
    std::uint32_t dhcpMode;
  };
  // Only the exact text "1" turns DHCP on. Anything else reads as 0, even "1 " with a trailing
  // space.
  const Case cases[] = {{"1", 1}, {"0", 0}, {"2", 0}, {"11", 0}, {"", 0}, {"1 ", 0}, {"7", 0}};
  for (const auto& c : cases) {
    DeviceTable table;
    table.AddDeviceRow({0, "10.1", "AB123456", "00:1a:2B:3c:4D:5e"}, "198.18.1.1");
    table.SetCell(0, kColumnDhcp, c.dhcpCell);
    table.SetCell(0, kColumnLiveIp, "hello");
    const RowSettings settings = table.ReadRow(0);
    // The static IP comes back as "10.1", not written out as four numbers, and the MAC keeps its
    // mix of cases.
    EXPECT_EQ(settings.record, (DeviceRecord{c.dhcpMode, "10.1", "AB123456", "00:1a:2B:3c:4D:5e"}))
        << '"' << c.dhcpCell << '"';
    // The target is the LIVE IP cell, passed on without a check that it is an address.
    EXPECT_EQ(settings.target, "hello");
  }
}

// Writes each notice down as text together with what the table holds at that moment, which shows
// whether the change was already made when the notice came.
class RecordingObserver : public DeviceTableObserver {
 public:
  void OnRowsAppended(std::size_t first, std::size_t count) override {
    events.push_back("appended " + std::to_string(first) + "+" + std::to_string(count) + " of " +
                     std::to_string(table->RowCount()));
  }
  void OnCleared() override {
    events.push_back("cleared, rows " + std::to_string(table->RowCount()));
  }
  void OnCellChanged(std::size_t row, int column) override {
    events.push_back("changed " + std::to_string(row) + "," + std::to_string(column) + " " +
                     table->Cell(row, column));
  }
  // Not owned. It must be set before the first notice, as the handlers use it unchecked, and the
  // fixture does so in SetUp.
  const DeviceTable* table = nullptr;
  std::vector<std::string> events;
};

class ObservedTableTest : public testing::Test {
 protected:
  void SetUp() override {
    observer.table = &table;
    table.SetObserver(&observer);
  }
  DeviceTable table;
  RecordingObserver observer;
};

TEST_F(ObservedTableTest, HearsOfEveryChangeAfterItHappened) {
  table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1");
  table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1");  // duplicate: no news
  table.SetCell(0, kColumnStaticIp, "10.0.0.9");
  table.Clear();
  // The repeated reply leaves no entry. Column 3 is the static IP, and the notice already reads
  // the new text from the table.
  EXPECT_THAT(observer.events,
              testing::ElementsAre("appended 0+1 of 1", "changed 0,3 10.0.0.9", "cleared, rows 0"));
}

TEST_F(ObservedTableTest, BatchAnnouncesItsRowsOnceWhenTheLastOneCloses) {
  table.AddDeviceRow(Device("00:00:00:00:00:01"), "198.18.1.1");
  {
    const DeviceTable::AppendBatch outer(table);
    {
      const DeviceTable::AppendBatch inner(table);
      for (int i = 2; i <= 4; ++i)
        table.AddDeviceRow(Device("00:00:00:00:00:0" + std::to_string(i)), "x");
    }
    table.AddDeviceRow(Device("00:00:00:00:00:05"), "x");
    // The inner batch has closed by now, but the outer one still holds back its three rows and the
    // one added after it.
    EXPECT_THAT(observer.events, testing::ElementsAre("appended 0+1 of 1"));
  }
  { const DeviceTable::AppendBatch empty(table); }
  // One notice covers rows 1 to 4, with all 5 in place. The batch that added nothing gives none.
  EXPECT_THAT(observer.events, testing::ElementsAre("appended 0+1 of 1", "appended 1+4 of 5"));
}

TEST_F(ObservedTableTest, ClearInsideABatchStartsTheCountAgain) {
  const DeviceTable::AppendBatch batch(table);
  table.AddDeviceRow(Device("00:00:00:00:00:01"), "x");
  // Clearing is announced at once, even inside a batch, and the row added before it is never
  // announced.
  table.Clear();
  table.AddDeviceRow(Device("00:00:00:00:00:02"), "x");
  table.AddDeviceRow(Device("00:00:00:00:00:03"), "x");
  table.SetCell(0, kColumnSerialNumber, "unseen");  // a row the observer was not told of yet
  // Checked while the batch is still open, so the two new rows are not announced yet, and neither
  // is the edit to one of them.
  EXPECT_THAT(observer.events, testing::ElementsAre("cleared, rows 0"));
}

TEST(CellValidation, EachColumnHasItsRule) {
  struct Case {
    int column;
    std::string text;
    int accepted;
  };
  // Serial numbers are measured in bytes, not characters: two Chinese characters of 2 bytes each
  // and four digits make 8. The texts with a NUL need an explicit length, or the string would end
  // at the NUL. LIVE IP and sequence have no rule and take any text.
  const Case cases[] = {
      {kColumnSerialNumber, "AB123456", 1},
      {kColumnSerialNumber, "AB 12 56", 1},
      {kColumnSerialNumber, "ABCDEFGH", 1},
      {kColumnSerialNumber, "\xC9\xE8\xB1\xB8\x31\x32\x33\x34", 1},  // 8 bytes, 6 characters
      {kColumnSerialNumber, "1234567", 0},
      {kColumnSerialNumber, "123456789", 0},
      {kColumnSerialNumber, "", 0},
      {kColumnSerialNumber, std::string("AB\0CDEFG", 8), 0},  // would reach the device as "AB"
      {kColumnSerialNumber, std::string("ABCDEFG\0", 8), 0},
      {kColumnDhcp, "0", 1},
      {kColumnDhcp, "1", 1},
      {kColumnDhcp, "", 0},
      {kColumnDhcp, "2", 0},
      {kColumnDhcp, "01", 0},
      {kColumnDhcp, "true", 0},
      {kColumnStaticIp, "192.168.1.10", 1},
      {kColumnStaticIp, "10.1", 1},
      {kColumnStaticIp, "0x0A.0.0.1", 1},
      {kColumnStaticIp, "10.0.0.1", 1},
      {kColumnStaticIp, "192.168.1.256", 0},
      {kColumnStaticIp, "10.0.0.999", 0},
      {kColumnStaticIp, "abc", 0},
      {kColumnStaticIp, "255.255.255.255", 0},
      {kColumnStaticIp, "", 0},
      {kColumnMac, "00:1a:2B:3c:4D:5e", 1},
      {kColumnMac, "AA:BB:CC:DD:EE:FF", 1},
      {kColumnMac, "AA:BB:CC:DD:EE:FG", 0},
      {kColumnMac, "AA:BB:CC:DD:EE:FF ", 0},
      {kColumnMac, "00-1a-2b-3c-4d-5e", 0},
      {kColumnMac, "001a:2b:3c:4d:5e:6f", 0},
      {kColumnMac, "", 0},
      {kColumnLiveIp, "hello", 1},
      {kColumnLiveIp, "", 1},
      {kColumnSequence, "anything", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateCellText(c.column, c.text), c.accepted)
        << "column " << c.column << " \"" << c.text << '"';
  }
}

TEST(CellValidation, RefusalSaysWhy) {
  struct Case {
    int column;
    std::string text;
    std::optional<CellRefusal> refusal;
  };
  using enum CellRefusalReason;
  // The length is judged before the content: "AB", a NUL and "CDE" make 6 bytes and are refused
  // for their length, while 8 bytes with a NUL are refused for the NUL. A length refusal also
  // carries the number of bytes found.
  const Case cases[] = {
      {kColumnSerialNumber, "AB123456", std::nullopt},
      {kColumnSerialNumber, "1234567", CellRefusal{kSerialNumberLength, 7}},
      {kColumnSerialNumber, "123456789", CellRefusal{kSerialNumberLength, 9}},
      {kColumnSerialNumber, "", CellRefusal{kSerialNumberLength, 0}},
      {kColumnSerialNumber, "\xC9\xE8\xB1\xB8\x31\x32\x33", CellRefusal{kSerialNumberLength, 7}},
      {kColumnSerialNumber, std::string("AB\0CDEFG", 8), CellRefusal{kSerialNumberHoldsNul}},
      {kColumnSerialNumber, std::string("AB\0CDE", 6), CellRefusal{kSerialNumberLength, 6}},
      {kColumnDhcp, "1", std::nullopt},
      {kColumnDhcp, "2", CellRefusal{kDhcpNotOnOrOff}},
      {kColumnDhcp, "", CellRefusal{kDhcpNotOnOrOff}},
      {kColumnStaticIp, "10.0.0.1", std::nullopt},
      {kColumnStaticIp, "192.168.1.256", CellRefusal{kNotIpv4Address}},
      {kColumnStaticIp, "255.255.255.255", CellRefusal{kNotIpv4Address}},
      {kColumnMac, "AA:BB:CC:DD:EE:FF", std::nullopt},
      {kColumnMac, "00-1a-2b-3c-4d-5e", CellRefusal{kMacNotInForm}},
      {kColumnMac, "AA:BB:CC:DD:EE", CellRefusal{kMacNotInForm}},
      {kColumnLiveIp, "hello", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellTextRefusal(c.column, c.text), c.refusal)
        << "column " << c.column << " \"" << c.text << '"';
  }
}

TEST(Cp936Text, RoundTripsWhatCodePage936Holds) {
  const std::string texts[] = {"Scan", "设备重启", "静态IP地址", "€", ""};
  for (const auto& text : texts) {
    const auto bytes = Utf8ToCp936(text);
    // Ends the test on a refusal, as the next line dereferences the result.
    ASSERT_TRUE(bytes) << text;
    EXPECT_EQ(Cp936ToUtf8(*bytes), text);
  }
  // Fixes the actual bytes. The round trips alone would also pass with a wrong mapping that is
  // undone the same way.
  EXPECT_EQ(Utf8ToCp936("设备"), std::string("\xC9\xE8\xB1\xB8"));
}

TEST(Cp936Text, RefusesWhatCodePage936CannotHold) {
  // Emoji, Hebrew, not UTF-8 (twice), Private Use characters (U+E000, U+F8F5).
  const std::string refused[] = {"\xF0\x9F\x98\x80", "a\xD7\x90",   "\xFF\xFE", "\xC3",
                                 "\xEE\x80\x80",     "\xEF\xA3\xB5"};
  for (const auto& text : refused) EXPECT_EQ(Utf8ToCp936(text), std::nullopt);
}

TEST(Cp936Text, UndefinedBytesDisplayAsReplacementAndTheRestSurvives) {
  // Each byte that starts no character is replaced on its own; the next one
  // is read afresh.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // EF BF BD is the replacement character U+FFFD in UTF-8. For A1 40 only A1 is replaced, and 40
  // is read again as "@". Some literals are split because a hex escape takes in all the hex digits
  // that follow, so the B would become part of it.
  const Case cases[] = {
      {"0xFF",
       "A\xFF"
       "B",
       "A\xEF\xBF\xBD"
       "B"},
      {"cut off in the middle of a character", "\xC9\xE8\xC9", "设\xEF\xBF\xBD"},
      {"user-defined area", "\xAA\xA1", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"user-defined area, ASCII trail byte", "x\xA1\x40y", "x\xEF\xBF\xBD@y"},
      {"trail byte out of range", "\x81\x30",
       "\xEF\xBF\xBD"
       "0"},
      {"0x80 is the euro sign", "\x80", "€"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp936ToUtf8(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace brindlemoor
