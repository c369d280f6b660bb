// The command-line tool's formatting and argument rules; nothing here sends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/adapter_list.h"
#include "cli/console_start.h"
#include "cli/pass_timing.h"
#include "cli/stream_notifier.h"
#include "cli/watch_line.h"
#include "files/text_conventions.h"
#include "format/table_format.h"
#include "table/cell_argument.h"
#include "table/device_table.h"
#include "text/control_characters.h"
#include "text/display_width.h"

namespace brindlemoor::cli {
namespace {

// "设备一二" in code page 936: eight bytes, eight columns, twelve bytes of UTF-8.
constexpr std::string_view kCjkSerialCp936 = "\xC9\xE8\xB1\xB8\xD2\xBB\xB6\xFE";
// The compiler must take this source as UTF-8, or the literal holds other bytes and the
// comparisons with decoded output fail.
constexpr std::string_view kCjkSerialUtf8 = "设备一二";
// U+FFFD, three bytes of UTF-8 but one column wide, so the expected text tables pad it as one
// character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// The last three headings have no counterpart in Cells: a row added without an adapter or a range
// ends in ",,,", three empty fields.
constexpr std::string_view kCsvHeadings =
    "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE\r\n";

using Cells = std::vector<std::string>;  // SN, DHCP, STATIC IP, MAC, LIVE IP

// Rows as a scan adds them, then every cell set to the given bytes.
void AddRows(DeviceTable& table, const std::vector<Cells>& rows) {
  // Each entry must hold five cells, because the inner loop indexes all five without checking the
  // size.
  for (const Cells& cells : rows) {
    DeviceRecord record;
    // The count is taken before the row is added, so the placeholders differ: "row 0", then "row
    // 1" in a table that began empty. The MAC cell is overwritten below.
    record.macAddress = "row " + std::to_string(table.RowCount());
    table.AddDeviceRow(record, "");
    for (int column = kColumnSerialNumber; column <= kColumnLiveIp; ++column) {
      // The row just added is the last one. Column 0 is SEQ, which the table numbers itself, so
      // the serial number in column 1 comes from cells[0] and LIVE IP from cells[4].
      table.SetCell(table.RowCount() - 1, column, cells[column - 1]);
    }
  }
}

// Width is neither the byte count nor the character count: "a设b" is five bytes and three
// characters, but 1 + 2 + 1 = 4 columns. Bytes that form no valid sequence count one column each,
// so malformed device text still has a defined width.
TEST(DisplayWidthTest, CountsColumnsOfTheTerminal) {
  struct Case {
    std::string_view text;
    std::size_t width;
  };
  // In the last case the lead byte is a literal of its own, as are A and B: both are hexadecimal
  // digits, and written together they would be read as part of the \x escape.
  const Case cases[] = {
      {"", 0},
      {"LIVE IP", 7},
      {kCjkSerialUtf8, 8},
      {"a设b", 4},
      {"\xEF\xBC\xA1", 2},  // fullwidth A
      {"\xE3\x80\x80", 2},  // ideographic space
      {"é", 1},
      {"\xE2\x94\x80", 1},  // box drawing, narrow outside East Asian contexts
      {kReplacement, 1},
      {"\xF0\xA0\x80\x80", 2},  // CJK extension B
      {"\xFF", 1},
      {"\xE8\xAE", 2},  // a cut sequence: each byte on its own
      {"\xE8"
       "A"
       "B",
       3},  // a lead byte without its continuation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
  }
}

// Both serial numbers fill eight columns, though the second is twelve bytes once decoded. Padding
// by bytes would move everything to its right. A column is as wide as its widest cell or heading,
// with two blanks between columns: a "0" under DHCP is followed by 3 + 2 = 5 blanks. The last
// column gets no trailing blanks.
TEST(TableTextTest, AlignsColumnsByDisplayWidth) {
  DeviceTable table;
  AddRows(table,
          {{"AB12CD34", "0", "192.168.1.10", "00:11:22:33:44:55", "198.18.1.1"},
           {std::string(kCjkSerialCp936), "1", "10.0.0.2", "00:11:22:33:44:66", "198.18.1.2"}});
  EXPECT_EQ(FormatTableText(table),
            "SEQ  SN        DHCP  STATIC IP     MAC                LIVE IP\n"
            "1    AB12CD34  0     192.168.1.10  00:11:22:33:44:55  198.18.1.1\n"
            "2    设备一二  1     10.0.0.2      00:11:22:33:44:66  198.18.1.2\n");
}

// Without rows, each column shrinks to the width of its heading, and the heading line still ends
// in a newline.
TEST(TableTextTest, EmptyTableShowsTheHeadings) {
  DeviceTable table;
  EXPECT_EQ(FormatTableText(table), "SEQ  SN  DHCP  STATIC IP  MAC  LIVE IP\n");
}

// Each replaced byte takes one column in the alignment. The serial number becomes AB, U+FFFD, [2J
// and CD, 2 + 1 + 3 + 2 = 8 columns, and "a\r\nb" becomes four, which widens the MAC column from
// three to four.
TEST(TableTextTest, ShowsControlAndUndecodableBytesAsReplacements) {
  DeviceTable table;
  AddRows(table, {{"AB\x1B[2JCD", "\x7F", "\xFF", "a\r\nb", "\t"}});
  const std::string r(kReplacement);
  EXPECT_EQ(FormatTableText(table),
            "SEQ  SN        DHCP  STATIC IP  MAC   LIVE IP\n"
            "1    AB" +
                r + "[2JCD  " + r + "     " + r + "          a" + r + r + "b  " + r + "\n");
}

// Blanks inside a value need no quotes; blanks at either end get them, so
// that a reader that drops blanks around fields keeps these.
TEST(TableCsvTest, QuotesFieldsAsRfc4180) {
  DeviceTable table;
  // Quotes inside a field are doubled and the field is then enclosed, so a single quote character
  // becomes four: one at each end and two for the character itself. The comma forces quotes as
  // well, while "two lines" has only an inner blank and stays bare.
  AddRows(table, {{"AB12CD34", "0", "192.168.1.10", "00:11:22:33:44:55", "198.18.1.1"},
                  {"A,B", "say \"1\"", "two lines", "\"", " padded "}});
  EXPECT_EQ(FormatTableCsv(table),
            "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE\r\n"
            "1,AB12CD34,0,192.168.1.10,00:11:22:33:44:55,198.18.1.1,,,\r\n"
            "2,\"A,B\",\"say \"\"1\"\"\",two lines,\"\"\"\",\" padded \",,,\r\n");
}

// A device's text must not retitle the terminal or break a record.
TEST(TableCsvTest, ShowsControlCharactersAsReplacements) {
  DeviceTable table;
  // CR and LF are replaced rather than kept inside quotes, so a record never spans lines.
  // Replacement does not remove the need for quoting: "a,\tb" still has its comma and is quoted
  // around the replaced tab.
  AddRows(table, {{"\x1B]0;title\x07", "\x7F", "two\r\nlines", "a,\tb", "\x01"}});
  const std::string r(kReplacement);
  EXPECT_EQ(FormatTableCsv(table), std::string(kCsvHeadings) + "1," + r + "]0;title" + r + "," + r +
                                       ",two" + r + r + "lines,\"a," + r + "b\"," + r + ",,,\r\n");
}

// Cells hold code page 936 bytes and the CSV is UTF-8. A byte that cannot be decoded becomes
// U+FFFD instead of dropping the cell or the row. The five commas after it introduce the empty
// MAC, LIVE IP, ADAPTER, ADAPTER IP and RANGE.
TEST(TableCsvTest, DecodesCells) {
  DeviceTable table;
  AddRows(table, {{std::string(kCjkSerialCp936), "1", "\xFF", "", ""}});
  EXPECT_EQ(FormatTableCsv(table), std::string(kCsvHeadings) + "1," + std::string(kCjkSerialUtf8) +
                                       ",1," + std::string(kReplacement) + ",,,,,\r\n");
}

TEST(TableJsonTest, OneObjectPerRowWithStringValuesInColumnOrder) {
  DeviceTable table;
  AddRows(table, {{"AB12CD34", "0", "192.168.1.10", "00:11:22:33:44:55", "198.18.1.1"},
                  {std::string(kCjkSerialCp936), "1", "\xFF", "q\"\x01", "198.18.1.2"}});
  // The raw text is kept beside the parsed form, because the last check is about how the
  // characters are written, which parsing would hide.
  const std::string text = FormatTableJson(table);
  // An ordered_json keeps members in the order written and compares them in that order, so the
  // comparison below also fails when keys are moved. A plain json would sort them.
  const auto devices = nlohmann::ordered_json::parse(text);

  // These two stop the test on failure, since the indexing below needs an array with both rows.
  ASSERT_TRUE(devices.is_array());
  ASSERT_EQ(devices.size(), 2u);
  // Every cell is a string, the sequence number and the DHCP flag included. The hex members spell
  // the bytes of a cell, two digits each: "AB12" gives 41 42 31 32.
  EXPECT_EQ(devices[0], nlohmann::ordered_json::parse(R"({"seq": "1",
      "sn": "AB12CD34", "sn_hex": "4142313243443334", "dhcp": "0",
      "static_ip": "192.168.1.10", "static_ip_hex": "3139322e3136382e312e3130",
      "mac": "00:11:22:33:44:55", "mac_hex": "30303a31313a32323a33333a34343a3535",
      "live_ip": "198.18.1.1", "adapter": null, "range": null, "conflicts": {}})"));
  EXPECT_EQ(devices[1]["seq"], "2");
  EXPECT_EQ(devices[1]["sn"], kCjkSerialUtf8);
  // The hex is taken from the cell's own code page 936 bytes, eight of them, and not from the
  // twelve bytes of UTF-8 shown as "sn".
  EXPECT_EQ(devices[1].at("sn_hex"), "c9e8b1b8d2bbb6fe");
  // Undecodable bytes show as U+FFFD, and only the hex keeps them.
  EXPECT_EQ(devices[1]["static_ip"], kReplacement);
  EXPECT_EQ(devices[1].at("static_ip_hex"), "ff");
  EXPECT_EQ(devices[1]["mac"], "q\"\x01");
  // Three bytes: q is 71, the quote is 22 and the control character is 01. The JSON escapes around
  // them do not reach the hex.
  EXPECT_EQ(devices[1].at("mac_hex"), "712201");
  // The text is UTF-8 itself, not \u escapes, so that people can read it.
  EXPECT_NE(text.find(kCjkSerialUtf8), std::string::npos);
}

// JSON can carry a control character as an escape without loss, so here it is escaped and not
// replaced as in the text and CSV forms.
TEST(TableJsonTest, EscapesEveryControlCharacter) {
  DeviceTable table;
  AddRows(table, {{"\x1B]0;ti\x7F\x07", "1", "", "", ""}});
  const std::string text = FormatTableJson(table);
  // This has to look at the raw text: a bare DEL is legal inside a JSON string, so the parsed
  // value would be the same whether or not it had been escaped.
  EXPECT_NE(text.find(R"("sn": "\u001b]0;ti\u007f\u0007")"), std::string::npos) << text;
  EXPECT_EQ(nlohmann::json::parse(text)[0]["sn"], "\x1B]0;ti\x7F\x07");
}

// The adapter a row was found through comes after its cells, then the range
// it was asked through; the adapter's name is the system's, and a control
// character in it is shown as in the cells.
TEST(TableFormatTest, NamesTheAdapterAndRangeOfEachRow) {
  NetworkAdapter adapter;
  adapter.name = "LAN \x1B[2J";
  // The address is a number with its first part in the highest byte: C6 is 198, 12 is 18, 40 is 64
  // and 01 is 1.
  adapter.address = 0xC6124001;  // 198.18.64.1
  adapter.prefixLength = 18;
  DeviceTable table;
  // The record's order is DHCP flag, static address, serial number, MAC, which is not the order of
  // the columns: the serial number is printed first.
  table.AddDeviceRow(DeviceRecord{1, "10.0.0.1", "AB12CD34", "00:11:22:33:44:55"},
                     std::string("198.18.65.1"), &adapter);
  // No adapter is given, which CSV shows as empty fields and JSON as null.
  table.AddDeviceRow(DeviceRecord{0, "10.0.0.2", "AB12CD35", "00:11:22:33:44:56"},
                     std::string("198.18.0.7"));
  // The same adapter, but asked through a range: the live address lies outside the adapter's own
  // /18, and the range fills the last column.
  table.AddDeviceRow(DeviceRecord{0, "10.0.0.3", "AB12CD36", "00:11:22:33:44:57"},
                     std::string("10.77.0.9"), &adapter, "10.77.0.0/24");
  EXPECT_EQ(FormatTableCsv(table),
            std::string(kCsvHeadings) + "1,AB12CD34,1,10.0.0.1,00:11:22:33:44:55,198.18.65.1,LAN " +
                std::string(kReplacement) + "[2J,198.18.64.1/18,\r\n" +
                "2,AB12CD35,0,10.0.0.2,00:11:22:33:44:56,198.18.0.7,,,\r\n" +
                "3,AB12CD36,0,10.0.0.3,00:11:22:33:44:57,10.77.0.9,LAN " +
                std::string(kReplacement) + "[2J,198.18.64.1/18,10.77.0.0/24\r\n");
  const auto devices = nlohmann::json::parse(FormatTableJson(table));
  // JSON gives the adapter's name back unchanged, ESC included, where the CSV above has U+FFFD in
  // its place.
  EXPECT_EQ(devices[0]["adapter"],
            nlohmann::json({{"name", "LAN \x1B[2J"}, {"address", "198.18.64.1/18"}}));
  EXPECT_TRUE(devices[0]["range"].is_null());
  EXPECT_TRUE(devices[1]["adapter"].is_null());
  EXPECT_EQ(devices[2]["range"], "10.77.0.0/24");
}

// Each row names the rows sharing one of its values; a value shared by more
// rows than are named still counts them all.
TEST(TableJsonTest, ListsTheRowsSharingEachValue) {
  DeviceTable table;
  // Rows 1 and 3 share a live address and a static address with DHCP off. Rows 1 and 2 share a
  // serial number. Row 2 has the same static address too, but with DHCP on, so it counts in
  // nobody's static_ip conflict: row 1 has one other there, not two.
  std::vector<Cells> rows{{"AB12CD34", "0", "10.0.0.1", "", "198.18.1.1"},
                          {"AB12CD34", "1", "10.0.0.1", "", "198.18.1.2"},
                          {"ZZ000000", "0", "10.0.0.1", "", "198.18.1.1"}};
  // These become rows 4 to 105, all with one live address, which is more than a conflict lists by
  // name.
  for (int i = 0; i < 102; ++i) rows.push_back({"", "1", "", "", "198.18.9.9"});
  AddRows(table, rows);
  const auto devices = nlohmann::json::parse(FormatTableJson(table));
  // The comparison is of the whole object, so it also shows that the empty MAC the rows have in
  // common is not reported.
  EXPECT_EQ(devices[0]["conflicts"], nlohmann::json::parse(R"({
      "static_ip": {"others": 1, "rows": ["3"]},
      "live_ip": {"others": 1, "rows": ["3"]},
      "sn": {"others": 1, "rows": ["2"]}})"));
  // DHCP on: the static address is not in use.
  EXPECT_EQ(devices[1]["conflicts"],
            nlohmann::json::parse(R"({"sn": {"others": 1, "rows": ["1"]}})"));
  // Index 3 is row 4. It shares its address with the 101 rows from 5 to 105, but names only the
  // first hundred, 5 to 104. "others" is therefore the real count, and the length of "rows" is
  // not.
  const auto& crowded = devices[3]["conflicts"]["live_ip"];
  EXPECT_EQ(crowded["others"], 101);
  ASSERT_EQ(crowded["rows"].size(), 100u);
  EXPECT_EQ(crowded["rows"][0], "5");
  EXPECT_EQ(crowded["rows"][99], "104");
}

// Each event of a watch as its line: the device objects as the JSON form
// shows a row, without its place in one scan; a change with the values
// before and after as those objects give them.
TEST(WatchLineTest, EachEventIsOneLineOfJson) {
  NetworkAdapter lan;
  lan.name = "lan1";
  lan.address = 0xC6120001;  // 198.18.0.1
  lan.prefixLength = 18;
  // The copy holds SEQ and the five cells, then the adapter and the range. The SEQ values "4" and
  // "7" appear in none of the expected lines.
  const DeviceTable::RowCopy first{
      {"4", "AB12CD34", "0", "10.0.0.1", "02:00:00:00:00:01", "198.18.1.1"}, lan, ""};
  // ESC is a separate literal because the B, 1 and 2 after it are hexadecimal digits and would be
  // drawn into the \x escape. An empty adapter is written as null, and so is the empty range of
  // the copy above.
  const DeviceTable::RowCopy second{
      {"7", "\x1B" + std::string("B12CD35"), "1", "10.0.0.1", "02:00:00:00:00:02", "198.18.1.2"},
      std::nullopt,
      "198.18.1.0/24"};
  // The expected lines are compared as text, so they also fix the key order and the absence of
  // blanks. A reader that splits the stream at newlines depends on each event being a single line.
  const std::string firstJson =
      R"({"sn":"AB12CD34","sn_hex":"4142313243443334","dhcp":"0","static_ip":"10.0.0.1",)"
      R"("static_ip_hex":"31302e302e302e31","mac":"02:00:00:00:00:01",)"
      R"("mac_hex":"30323a30303a30303a30303a30303a3031","live_ip":"198.18.1.1",)"
      R"("adapter":{"name":"lan1","address":"198.18.0.1/18"},"range":null})";
  const std::string secondJson =
      R"({"sn":"\u001bB12CD35","sn_hex":"1b42313243443335","dhcp":"1","static_ip":"10.0.0.1",)"
      R"("static_ip_hex":"31302e302e302e31","mac":"02:00:00:00:00:02",)"
      R"("mac_hex":"30323a30303a30303a30303a30303a3032","live_ip":"198.18.1.2",)"
      R"("adapter":null,"range":"198.18.1.0/24"})";
  const std::string stamp = R"("time":"2026-03-01T08:09:10.123Z")";

  // Fills the members the events have in common. Those that belong to one kind, such as "before"
  // or "conflict", are set on the result afterwards.
  const auto event = [](WatchEventKind kind, std::vector<DeviceTable::RowCopy> devices) {
    WatchEvent event;
    event.kind = kind;
    event.devices = std::move(devices);
    return event;
  };
  // The device in a change is its state afterwards, and "before" is the earlier one.
  WatchEvent changed = event(WatchEventKind::kChanged, {second});
  changed.before = first;
  // The list decides what the line reports and in what order. These two copies also differ in DHCP
  // and MAC, which are not listed here and so are absent from the expected "changes".
  changed.changes = {DeviceField::kSerialNumber, DeviceField::kLiveAddress, DeviceField::kAdapter,
                     DeviceField::kRange};
  WatchEvent started = event(WatchEventKind::kConflictStarted, {first, second});
  started.conflict = ConflictKind::kSerialNumber;
  // The value is in the bytes of a cell, and the line has to decode it just as it decodes the
  // devices' own serial numbers.
  started.value = "\xC9\xE8\xB1\xB8\xD2\xBB\xB6\xFE";  // 设备一二 in code page 936
  WatchEvent ended = event(WatchEventKind::kConflictEnded, {first, second});
  ended.conflict = ConflictKind::kStaticAddress;
  ended.value = "10.0.0.1";
  // A failed scan has no devices: its line carries the reason in words instead of a "device" or
  // "devices" member.
  WatchEvent failed = event(WatchEventKind::kScanFailed, {});
  failed.failure = WayFailure{WayStage::kNoUsableAdapter};
  const struct {
    WatchEvent event;
    std::string line;
  } cases[] = {
      {event(WatchEventKind::kAppeared, {first}),
       R"({"event":"appeared",)" + stamp + R"(,"device":)" + firstJson + "}\n"},
      {event(WatchEventKind::kGone, {second}),
       R"({"event":"gone",)" + stamp + R"(,"device":)" + secondJson + "}\n"},
      {changed,
       R"({"event":"changed",)" + stamp + R"(,"device":)" + secondJson +
           R"(,"changes":{"sn":{"before":"AB12CD34","after":"\u001bB12CD35"},)"
           R"("live_ip":{"before":"198.18.1.1","after":"198.18.1.2"},)"
           R"("adapter":{"before":{"name":"lan1","address":"198.18.0.1/18"},"after":null},)"
           R"("range":{"before":null,"after":"198.18.1.0/24"}}})"
           "\n"},
      {started, R"({"event":"conflict_started",)" + stamp +
                    R"(,"kind":"sn","value":"设备一二","devices":[)" + firstJson + "," +
                    secondJson + "]}\n"},
      {ended, R"({"event":"conflict_ended",)" + stamp +
                  R"(,"kind":"static_ip","value":"10.0.0.1","devices":[)" + firstJson + "," +
                  secondJson + "]}\n"},
      {failed, R"({"event":"scan_failed",)" + stamp +
                   R"(,"reason":"No network adapter can reach the devices: none is up with an )"
                   R"(IPv4 address that can broadcast."})"
                   "\n"},
  };
  using namespace std::chrono;
  // sys_days is midnight UTC, so the sum is 08:09:10.123 UTC whatever the time zone of the
  // machine, in agreement with the Z in the stamp.
  const system_clock::time_point time =
      sys_days(year(2026) / 3 / 1) + hours(8) + minutes(9) + seconds(10) + milliseconds(123);
  for (const auto& c : cases) EXPECT_EQ(WatchLine(c.event, time), c.line);
}

TEST(AdapterListTest, TellsWhichAdaptersAScanUsesAndWhyNot) {
  // The three flags are in the order up, loopback, canBroadcast; swapped arguments would still
  // compile.
  const auto adapter = [](std::string name, std::uint32_t address, int prefixLength, bool up,
                          bool loopback, bool canBroadcast) {
    NetworkAdapter a;
    a.name = std::move(name);
    a.address = address;
    a.prefixLength = prefixLength;
    a.up = up;
    a.loopback = loopback;
    a.canBroadcast = canBroadcast;
    return a;
  };
  // One adapter is usable and each of the others is refused for a different reason. "lo" cannot
  // broadcast either but is listed as loopback, so that reason takes precedence.
  const std::vector<NetworkAdapter> adapters{
      adapter("lo", 0x7F000001, 8, true, true, false),
      adapter("Ethernet 2", 0xC6124001, 18, true, false, true),
      adapter("wlan0", 0xC0A80114, 24, false, false, true),
      adapter("ppp0", 0x0A000001, 32, true, false, false)};
  EXPECT_EQ(FormatAdapterList(adapters),
            "NAME        ADDRESS          BROADCAST       STATE  SCANNED\n"
            "lo          127.0.0.1/8      -               up     no (loopback)\n"
            "Ethernet 2  198.18.64.1/18   198.18.127.255  up     yes\n"
            "wlan0       192.168.1.20/24  192.168.1.255   down   no (down)\n"
            "ppp0        10.0.0.1/32      -               up     no (cannot broadcast)\n");
}

// An empty scan still has to be valid JSON, and the output ends in a newline.
TEST(TableJsonTest, EmptyTableIsAnEmptyArray) {
  DeviceTable table;
  EXPECT_EQ(FormatTableJson(table), "[]\n");
}

// One table goes through all three formats, so a selector that mixes two of them up is caught. The
// JSON is compared parsed, which leaves its layout free.
TEST(TableFormatTest, FormatSelectsTheForm) {
  DeviceTable table;
  AddRows(table, {{"AB12CD34", "0", "192.168.1.10", "00:11:22:33:44:55", "198.18.1.1"}});
  EXPECT_EQ(FormatTable(table, OutputFormat::kText),
            "SEQ  SN        DHCP  STATIC IP     MAC                LIVE IP\n"
            "1    AB12CD34  0     192.168.1.10  00:11:22:33:44:55  198.18.1.1\n");
  EXPECT_EQ(FormatTable(table, OutputFormat::kCsv),
            "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE\r\n"
            "1,AB12CD34,0,192.168.1.10,00:11:22:33:44:55,198.18.1.1,,,\r\n");
  EXPECT_EQ(nlohmann::ordered_json::parse(FormatTable(table, OutputFormat::kJson)),
            nlohmann::ordered_json::parse(R"([{"seq": "1",
      "sn": "AB12CD34", "sn_hex": "4142313243443334", "dhcp": "0",
      "static_ip": "192.168.1.10", "static_ip_hex": "3139322e3136382e312e3130",
      "mac": "00:11:22:33:44:55", "mac_hex": "30303a31313a32323a33333a34343a3535",
      "live_ip": "198.18.1.1", "adapter": null, "range": null, "conflicts": {}}])"));
}

TEST(ControlCharactersTest, ReplacesC0DelAndC1) {
  const std::string r(kReplacement);
  struct Case {
    std::string_view text;
    std::string shown;
  };
  // C1 characters take two bytes and yield one replacement. Neither byte alone identifies them:
  // U+00A0 also starts with C2, and U+0100 also ends in 80, yet both are kept. The NUL case gives
  // its length, because a plain literal would end at the NUL. U+FFFD itself passes unchanged, so
  // replacing twice does no harm.
  const Case cases[] = {
      {"", ""},
      {"AB12CD34", "AB12CD34"},
      {std::string_view("\0\x1F", 2), r + r},
      {"a\x7F"
       "b",
       "a" + r + "b"},
      {"\xC2\x80\xC2\x9F", r + r},                               // C1: U+0080, U+009F
      {"\xC2\xA0\xC4\x80\xC3\xA9", "\xC2\xA0\xC4\x80\xC3\xA9"},  // U+00A0, U+0100, é
      {kCjkSerialUtf8, std::string(kCjkSerialUtf8)},
      {kReplacement, r},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceControlCharacters(c.text), c.shown) << c.text;
}

TEST(ControlCharactersTest, JsonEscapesDelAndC1AndKeepsTheValue) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"a\x7F", R"("a\u007f")"},
      {"\xC2\x80\xC2\x85\xC2\x9F", R"("\u0080\u0085\u009f")"},
      {"\x1B", R"("\u001b")"},
      {"\xC2\xA0\xC3\xA9设备", "\"\xC2\xA0\xC3\xA9设备\""},
  };
  for (const Case& c : cases) {
    // dump() escapes the characters below U+0020 itself but leaves DEL and C1 as they are, so the
    // second step works on finished JSON text. It must leave existing escapes alone, as the ESC
    // case shows.
    const std::string written = EscapeDelAndC1(nlohmann::json(c.value).dump());
    EXPECT_EQ(written, c.written);
    // Escaping changes only the spelling: a parser has to get the same value back.
    EXPECT_EQ(nlohmann::json::parse(written), c.value) << written;
  }
}

TEST(PassTimingTest, OneLinePerPassInSecondsFromItsRequest) {
  using std::chrono::microseconds;
  // An arbitrary start other than zero, so that output of absolute times instead of differences
  // would fail.
  const std::chrono::steady_clock::time_point sent{std::chrono::seconds(50)};
  struct Case {
    std::vector<ExchangeTimes> passes;
    std::string lines;
  };
  // Each pass is its request, its last reply if there was one, and its end, with both times
  // printed relative to the request. 1204113 microseconds become 1.204113 s, and six decimals are
  // always written: 1000520 gives 1.000520. No passes give no text at all.
  const Case cases[] = {
      {{}, ""},
      {{{sent, sent + microseconds(203871), sent + microseconds(1204113)},
        {sent, std::nullopt, sent + microseconds(1000520)}},
       "pass 1: 1.204113 s, last reply at 0.203871 s\n"
       "pass 2: 1.000520 s, no reply\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribePassTimes(c.passes), c.lines);
}

TEST(CellArgumentTest, AcceptsWhatTheColumnAccepts) {
  struct Case {
    int column;
    std::string_view typed;
    std::string_view cellText;
  };
  // The typed text is UTF-8 and the accepted cell is code page 936. Accepted text is not
  // normalised: "0x7f.1" stays an address in that form, and the MAC keeps its mixed case. LIVE IP
  // takes text that is no address, even an empty one.
  const Case cases[] = {
      {kColumnSerialNumber, "AB12CD34", "AB12CD34"},
      {kColumnSerialNumber, kCjkSerialUtf8, kCjkSerialCp936},
      {kColumnDhcp, "0", "0"},
      {kColumnDhcp, "1", "1"},
      {kColumnStaticIp, "192.168.1.10", "192.168.1.10"},
      {kColumnStaticIp, "0x7f.1", "0x7f.1"},
      {kColumnMac, "00:1a:2B:3c:4D:5e", "00:1a:2B:3c:4D:5e"},
      {kColumnLiveIp, "198.18.1.1", "198.18.1.1"},
      {kColumnLiveIp, "", ""},
      {kColumnLiveIp, "设备", "\xC9\xE8\xB1\xB8"},
  };
  for (const Case& c : cases) {
    const CellArgument argument = ReadCellArgument(c.column, c.typed);
    // The test must stop here if the argument was refused, because the next line dereferences the
    // optional.
    ASSERT_TRUE(argument.cellText) << c.column << " " << c.typed;
    EXPECT_EQ(*argument.cellText, c.cellText);
    EXPECT_EQ(argument.refusal, std::nullopt);
  }
}

TEST(CellArgumentTest, RefusesWithTheReason) {
  struct Case {
    int column;
    bool hex;  // typed as the hexadecimal digits of its bytes
    std::string_view typed;
    CellRefusal refusal;
  };
  using enum CellRefusalReason;
  // Serial number lengths are counted in code page 936 bytes, so five Chinese characters are
  // refused as 10. A character the code page lacks is reported as such, without a length. The
  // eight-byte hex value has a fitting length but is refused for the 00 in fourth place. Hex
  // digits must come in unbroken pairs, so neither five digits nor a blank between pairs will do.
  const Case cases[] = {
      {kColumnSerialNumber, false, "ABC", {kSerialNumberLength, 3}},
      {kColumnSerialNumber, false, "设备一二三", {kSerialNumberLength, 10}},
      {kColumnSerialNumber, false, "", {kSerialNumberLength, 0}},
      {kColumnSerialNumber, false, "ABCDEF\xF0\x9F\x98\x80", {kNotCodePage936}},
      {kColumnSerialNumber, true, "4142430044454647", {kSerialNumberHoldsNul}},
      {kColumnSerialNumber, true, "41424", {kNotHexPairs}},
      {kColumnSerialNumber, true, "41 42", {kNotHexPairs}},
      {kColumnDhcp, false, "2", {kDhcpNotOnOrOff}},
      {kColumnDhcp, false, "", {kDhcpNotOnOrOff}},
      {kColumnDhcp, false, " 1", {kDhcpNotOnOrOff}},
      {kColumnStaticIp, false, "1.2.3.256", {kNotIpv4Address}},
      {kColumnStaticIp, false, "255.255.255.255", {kNotIpv4Address}},
      {kColumnStaticIp, false, "", {kNotIpv4Address}},
      {kColumnMac, false, "00:11:22:33:44", {kMacNotInForm}},
      {kColumnMac, false, "00-11-22-33-44-55", {kMacNotInForm}},
      {kColumnLiveIp, false, "198.18.1.1\xF0\x9F\x98\x80", {kNotCodePage936}},
      {kColumnLiveIp, false, "\xFF", {kNotCodePage936}},  // not UTF-8
  };
  for (const Case& c : cases) {
    const CellArgument argument =
        c.hex ? ReadHexCellArgument(c.column, c.typed) : ReadCellArgument(c.column, c.typed);
    EXPECT_FALSE(argument.cellText) << c.column << " " << c.typed;
    // The whole refusal is compared, so a length refusal must also carry the right number.
    EXPECT_EQ(argument.refusal, c.refusal) << c.column << " " << c.typed;
  }
}

// The notifier adds the newline itself, so messages are passed without one; UTF-8 goes through
// unchanged.
TEST(StreamNotifierTest, WritesOneLinePerMessage) {
  std::ostringstream stream;
  StreamNotifier notifier(stream);
  notifier.Notify("Cannot listen on UDP port 8011: Address in use");
  notifier.Notify("设置失败");
  EXPECT_EQ(stream.str(), "Cannot listen on UDP port 8011: Address in use\n设置失败\n");
}

// Windows' programs read CSV as UTF-8 only after a byte order mark, and end
// lines in CR LF; Linux's take neither. CSV's own CR LF is never doubled, also
// where a write ends between its CR and its LF.
TEST(TextConventionsTest, WindowsTextHasACsvByteOrderMarkAndCrLfLineEnds) {
  struct Case {
    const char* name;
    TextConventions conventions;
    OutputFormat format;
    std::string_view text;
    std::string file;
  };
  // CSV gets the mark but no further CR, since its lines already end in CR LF. In JSON and text
  // each LF gains a CR, including both of two in a row. With the Unix conventions the bytes come
  // out as they went in.
  const Case cases[] = {
      {"Windows CSV", kWindowsText, OutputFormat::kCsv, "SEQ,SN\r\n1,\xE8\xAE\xBE\r\n",
       "\xEF\xBB\xBFSEQ,SN\r\n1,\xE8\xAE\xBE\r\n"},
      {"Windows JSON", kWindowsText, OutputFormat::kJson, "[\n  {}\n]\n", "[\r\n  {}\r\n]\r\n"},
      {"Windows text", kWindowsText, OutputFormat::kText, "SEQ  SN\n\n1    AB\n",
       "SEQ  SN\r\n\r\n1    AB\r\n"},
      {"Linux CSV", kUnixText, OutputFormat::kCsv, "SEQ,SN\r\n", "SEQ,SN\r\n"},
      {"Linux JSON", kUnixText, OutputFormat::kJson, "[\n]\n", "[\n]\n"},
      {"Linux text", kUnixText, OutputFormat::kText, "SEQ\n", "SEQ\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AsTextFile(c.text, c.format, c.conventions), c.file);
  }
  // The last argument says that the write before this one ended in CR. The first LF then completes
  // that pair and gets no CR of its own, while the second LF does.
  EXPECT_EQ(WithLineEnds("\n1\n", kWindowsText, true), "\n1\r\n");
  // Without such a CR both line ends are expanded.
  EXPECT_EQ(WithLineEnds("\n1\n", kWindowsText, false), "\r\n1\r\n");
}

// Double-clicked, Explorer starts the program alone on a console of its own;
// from a command prompt or a script it shares one, or has none for input.
TEST(ConsoleStartTest, OnlyAProgramAloneOnItsConsoleWithoutArgumentsWasDoubleClicked) {
  struct Case {
    int argc;
    unsigned long processesOnConsole;
    bool inputIsConsole;
    bool alone;
  };
  // All three conditions must hold: only the program's name in argc, one process on the console,
  // and input from that console. The second to fourth cases each break exactly one, and the last
  // breaks two.
  const Case cases[] = {
      {1, 1, true, true},    // double-clicked
      {1, 2, true, false},   // typed at cmd.exe
      {2, 1, true, false},   // a shortcut that gives arguments
      {1, 1, false, false},  // input from a file or a pipe
      {1, 0, false, false},  // no console at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartedAloneOnConsole(c.argc, c.processesOnConsole, c.inputIsConsole), c.alone)
        << c.argc << " " << c.processesOnConsole << " " << c.inputIsConsole;
  }
}

}  // namespace
}  // namespace brindlemoor::cli
