// Reading a plan: the forms a scan writes, what a spreadsheet makes of them,
// every line that cannot be read, and what each value asks of its device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "format/table_format.h"
#include "plan/plan_file.h"
#include "table/device_table.h"

namespace brindlemoor {
namespace {

using testing::ElementsAre;
using testing::Field;

// "设备一二" in code page 936, and serial numbers no code page 936 text spells:
// bytes it does not define, and a control character.
constexpr char kCjkSerial[] = "\xC9\xE8\xB1\xB8\xD2\xBB\xB6\xFE";
constexpr char kUndecodableSerial[] =
    "\xFF\xFF"
    "ABCDEF";
constexpr char kControlSerial[] =
    "AB\x01"
    "CDEFG";

// Devices as a scan can list them, each odd in its own way.
void AddScannedRows(DeviceTable& table) {
  table.AddDeviceRow(DeviceRecord{0, "192.168.1.101", kCjkSerial, "02:00:00:00:00:01"},
                     std::string("198.18.1.1"));
  table.AddDeviceRow(DeviceRecord{1, "192.168.1.102", kUndecodableSerial, "02:00:00:00:00:02"},
                     std::string("198.18.1.2"));
  table.AddDeviceRow(DeviceRecord{7, "10.0.0.1", kControlSerial, "02:00:00:00:00:03"},
                     std::string("198.18.1.3"));
  // Filled to the full width with no NUL; the serial number begins with a blank.
  table.AddDeviceRow(DeviceRecord{0, "192.168.100.1234", " FULLWIDTH12", "02:00:00:00:00:04"},
                     std::string("198.18.1.4"));
}

// A cell as a change would read it: its code page 936 bytes, or the refusal.
auto Reads(std::string text, std::optional<std::string> bytes) {
  return AllOf(Field(&PlannedCell::text, text),
               Field(&PlannedCell::change, Field(&PlanArgument::cellText, bytes)));
}

auto IsDevice(std::size_t line, std::string mac, std::string sn, std::string dhcp,
              std::string staticIp) {
  return AllOf(Field(&PlannedDevice::line, line), Field(&PlannedDevice::mac, mac),
               Field(&PlannedDevice::serialNumber, Reads(sn, sn)),
               Field(&PlannedDevice::dhcp, Reads(dhcp, dhcp)),
               Field(&PlannedDevice::staticIp, Reads(staticIp, staticIp)));
}

// Every row a scan lists reads back, in both forms, as leaving the device as
// it is: not one cell is re-encoded or judged by its column's rule.
TEST(PlanFile, AScanReadsBackAsNoChange) {
  DeviceTable table;
  AddScannedRows(table);
  for (const OutputFormat format : {OutputFormat::kCsv, OutputFormat::kJson}) {
    SCOPED_TRACE(format == OutputFormat::kCsv ? "csv" : "json");
    const Plan plan = ReadPlan(FormatTable(table, format));
    EXPECT_TRUE(plan.refusals.empty()) << plan.refusals[0].line << plan.refusals[0].reason;
    ASSERT_EQ(plan.devices.size(), table.RowCount());
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      SCOPED_TRACE(row);
      const PlannedDevice& device = plan.devices[row];
      EXPECT_EQ(device.mac, table.Cell(row, kColumnMac));
      const std::pair<const PlannedCell*, int> cells[] = {
          {&device.serialNumber, kColumnSerialNumber},
          {&device.dhcp, kColumnDhcp},
          {&device.staticIp, kColumnStaticIp}};
      for (const auto& [cell, column] : cells) {
        const PlanArgument asked = AskedOf(*cell, table.Cell(row, column));
        EXPECT_EQ(asked.cellText, table.Cell(row, column)) << asked.refusal;
      }
    }
  }
}

// What a value asks of a device holding `current`: the device's own bytes
// when it reads as a scan shows them, else the plan's, else why not.
TEST(PlanFile, AValueIsAChangeOnlyWhereItReadsOtherwiseThanTheScan) {
  struct Case {
    const char* name;
    std::string plan;  // SN of 02:00:00:00:00:01
    std::string current;
    std::optional<std::string> asked;
    std::string refusal;
  };
  const auto csv = [](const std::string& sn) {
    return "MAC,SN,DHCP,STATIC IP\r\n02:00:00:00:00:01,\"" + sn + "\",0,10.0.0.1\r\n";
  };
  const auto json = [](const std::string& sn, const std::string& twin = "") {
    return R"([{"mac": "02:00:00:00:00:01", "sn": ")" + sn + "\"" +
           (twin.empty() ? "" : R"(, "sn_hex": ")" + twin + "\"") +
           R"(, "dhcp": "0", "static_ip": "10.0.0.1"}])";
  };
  const Case cases[] = {
      {"undefined bytes as shown", csv("\uFFFD\uFFFDABCDEF"), kUndecodableSerial,
       kUndecodableSerial, ""},
      {"undefined bytes, edited", csv("\uFFFD\uFFFDABCDEG"), kUndecodableSerial, std::nullopt,
       "SN holds a character that code page 936 cannot represent"},
      {"undefined bytes, replaced", csv("NEWSN001"), kUndecodableSerial, "NEWSN001", ""},
      {"replaced by a value the rule refuses", csv("NEWSN01"), kUndecodableSerial, std::nullopt,
       "SN must be 8 bytes in code page 936, not 7"},
      {"a control character as shown", csv("AB\uFFFDCDEFG"), kControlSerial, kControlSerial, ""},
      // CSV cannot tell these bytes from those above: the device keeps its own.
      {"other undefined bytes, shown alike", csv("\uFFFD\uFFFDABCDEF"),
       "\xFE\xFF"
       "ABCDEF",
       "\xFE\xFF"
       "ABCDEF",
       ""},
      {"longer than the rule, as shown", csv("FULLWIDTH123"), "FULLWIDTH123", "FULLWIDTH123", ""},
      {"JSON, a control character as shown", json("AB\\u0001CDEFG"), kControlSerial, kControlSerial,
       ""},
      {"JSON, the twin names other bytes", json("\uFFFD\uFFFDABCDEF", "ffff414243444546"),
       "\xFE\xFF"
       "ABCDEF",
       kUndecodableSerial, ""},
      {"JSON, the twin as the device has it", json("\uFFFD\uFFFDABCDEF", "ffff414243444546"),
       kUndecodableSerial, kUndecodableSerial, ""},
      {"JSON, edited away from its twin", json("\uFFFD\uFFFDABCDEG", "ffff414243444546"),
       kUndecodableSerial, std::nullopt,
       "sn holds a character that code page 936 cannot represent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plan plan = ReadPlan(c.plan);
    ASSERT_TRUE(plan.refusals.empty()) << plan.refusals[0].reason;
    ASSERT_EQ(plan.devices.size(), 1u);
    const PlanArgument asked = AskedOf(plan.devices[0].serialNumber, c.current);
    EXPECT_EQ(asked.cellText, c.asked);
    EXPECT_EQ(asked.refusal, c.refusal);
  }
}

TEST(PlanFile, AnEditedTextWinsOverItsStaleHexTwin) {
  const Plan plan = ReadPlan(R"([{"mac": "02:00:00:00:00:01", "sn": "NEWSN001",
      "sn_hex": "4142313243443334", "dhcp": 1, "static_ip": "10.0.0.1",
      "static_ip_hex": "31302e302e302e31"}])");
  EXPECT_TRUE(plan.refusals.empty());
  EXPECT_THAT(plan.devices,
              ElementsAre(IsDevice(1, "02:00:00:00:00:01", "NEWSN001", "1", "10.0.0.1")));
}

// What spreadsheets and people do to a plan: columns in another order and
// case, a byte order mark, semicolons, quotes, a line break inside one, blank
// lines, blanks after the separators, any line end; in JSON a number for DHCP.
TEST(PlanFile, ReadsPlansAsSpreadsheetsAndPeopleWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t firstLine;
    std::size_t secondLine;
  };
  const Case cases[] = {
      {"semicolons, a byte order mark, LF",
       "\xEF\xBB\xBF"
       "note;mac;Static IP;dhcp;sn\n"
       "\"two\nlines\";02:00:00:00:00:01;10.0.0.1;0;\"AB\"\"CD;12\"\n"
       "\n"
       ";02:00:00:00:00:02;10.0.0.2;1;ABCD1234\n",
       2, 5},
      {"blanks after the commas",
       "MAC, SN, DHCP, STATIC IP\r\n"
       " 02:00:00:00:00:01 , \"AB\"\"CD;12\" ,0 ,\t10.0.0.1\r\n"
       "02:00:00:00:00:02,  ABCD1234, 1, 10.0.0.2  \r\n",
       2, 3},
      {"CR line ends",
       "MAC,SN,DHCP,STATIC IP\r"
       "02:00:00:00:00:01,\"AB\"\"CD;12\",0,10.0.0.1\r\r"
       "02:00:00:00:00:02,ABCD1234,1,10.0.0.2\r",
       2, 4},
      {"mixed line ends",
       "MAC,SN,DHCP,STATIC IP\n"
       "02:00:00:00:00:01,\"AB\"\"CD;12\",0,10.0.0.1\r"
       "02:00:00:00:00:02,ABCD1234,1,10.0.0.2\r\n",
       2, 3},
      {"JSON numbers for DHCP",
       "[{\"mac\": \"02:00:00:00:00:01\", \"sn\": \"AB\\\"CD;12\", \"dhcp\": 0,\n"
       "  \"static_ip\": \"10.0.0.1\"},\n"
       " {\"mac\": \"02:00:00:00:00:02\", \"sn\": \"ABCD1234\", \"dhcp\": 1,\n"
       "  \"static_ip\": \"10.0.0.2\"}]",
       1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plan plan = ReadPlan(c.text);
    EXPECT_TRUE(plan.refusals.empty()) << plan.refusals[0].reason;
    EXPECT_THAT(
        plan.devices,
        ElementsAre(IsDevice(c.firstLine, "02:00:00:00:00:01", "AB\"CD;12", "0", "10.0.0.1"),
                    IsDevice(c.secondLine, "02:00:00:00:00:02", "ABCD1234", "1", "10.0.0.2")));
  }
  // Blanks inside quotes are the value's own.
  const Plan quoted =
      ReadPlan("MAC,SN,DHCP,STATIC IP\n02:00:00:00:00:01, \" AB CD 1\" ,0,10.0.0.1\n");
  ASSERT_EQ(quoted.devices.size(), 1u);
  EXPECT_THAT(quoted.devices[0].serialNumber, Reads(" AB CD 1", " AB CD 1"));
}

// A plan that is no UTF-8 is code page 936, as a spreadsheet saves it on a
// Chinese system; one that is (pure ASCII too) stays UTF-8.
TEST(PlanFile, ReadsAPlanThatIsNoUtf8AsCodePage936) {
  // "测试一号" in code page 936 and in UTF-8.
  constexpr char kOtherCjkSerial[] = "\xB2\xE2\xCA\xD4\xD2\xBB\xBA\xC5";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"CSV in code page 936", std::string("MAC,SN,DHCP,STATIC IP\r\n02:00:00:00:00:01,") +
                                   kCjkSerial + ",0,10.0.0.1\r\n02:00:00:00:00:02,\"" +
                                   kOtherCjkSerial + "\",1,10.0.0.2\r\n"},
      {"JSON in code page 936",
       std::string("[{\"mac\": \"02:00:00:00:00:01\", \"sn\": \"") + kCjkSerial +
           "\", \"dhcp\": \"0\", \"static_ip\": \"10.0.0.1\"},\n"
           " {\"mac\": \"02:00:00:00:00:02\", \"sn\": \"" +
           kOtherCjkSerial + "\", \"dhcp\": \"1\", \"static_ip\": \"10.0.0.2\"}]"},
      {"CSV in UTF-8",
       "MAC,SN,DHCP,STATIC IP\r\n02:00:00:00:00:01,设备一二,0,10.0.0.1\r\n"
       "02:00:00:00:00:02,测试一号,1,10.0.0.2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plan plan = ReadPlan(c.text);
    EXPECT_TRUE(plan.refusals.empty()) << plan.refusals[0].reason;
    ASSERT_EQ(plan.devices.size(), 2u);
    EXPECT_THAT(plan.devices[0].serialNumber, Reads("设备一二", kCjkSerial));
    EXPECT_THAT(plan.devices[1].serialNumber, Reads("测试一号", kOtherCjkSerial));
    EXPECT_THAT(plan.devices[1].staticIp, Reads("10.0.0.2", "10.0.0.2"));
  }
}

TEST(PlanFile, NamesEachRefusedLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<PlanRefusal> refusals;
  };
  const std::string heading = "SN,DHCP,STATIC IP,MAC\r\n";
  const std::string good = "AB12CD34,0,10.0.0.1,02:00:00:00:00:01\r\n";
  const std::string jsonGood = R"({"mac": "02:00:00:00:00:01", "sn": "AB12CD34", "dhcp": "0",)"
                               "\n   \"static_ip\": \"10.0.0.1\"}";
  // A JSON plan of one good device, and one whose MAC, SN and DHCP (on lines
  // 4, 5 and 6) are written as given.
  const auto json = [&](const std::string& mac, const std::string& sn, const std::string& dhcp) {
    return "[\n  " + jsonGood + ",\n  {\"mac\": " + mac + ",\n   \"sn\": " + sn +
           ",\n   \"dhcp\": " + dhcp + ",\n   \"static_ip\": \"10.0.0.2\"}\n]";
  };
  const std::string mac = "\"02:00:00:00:00:02\"";
  const std::string sn = "\"AB12CD34\"";
  const Case cases[] = {
      {"a MAC that is none",
       heading + good + "AB12CD3,2,10.0.0.256,02:00:00:00:00\r\n",
       {{3,
         "MAC must be six two-digit hexadecimal numbers joined by colons, "
         "like 00:1A:2B:3C:4D:5E"}}},
      {"a device twice, in another case",
       heading + good + "AB12CD35,1,10.0.0.2,02:00:00:00:00:0A\r\n" +
           "AB12CD36,1,10.0.0.3,02:00:00:00:00:0a\r\n",
       {{4, "MAC 02:00:00:00:00:0a is planned on line 3 already"}}},
      {"a short record",
       heading + "AB12CD34,0\r\n",
       {{2, "has no STATIC IP field; has no MAC field"}}},
      {"a column missing",
       "SN,DHCP,MAC\r\n" + good,
       {{1, "the heading names no STATIC IP column"}}},
      {"a column missing, CR line ends",
       "SN,DHCP,MAC\rAB12CD34,0,02:00:00:00:00:01\r",
       {{1, "the heading names no STATIC IP column"}}},
      {"a column twice",
       "SN,DHCP,STATIC IP,MAC, sn\r\n" + good,
       {{1, "the heading names SN more than once"}}},
      {"a bad MAC after CR line ends",
       "SN,DHCP,STATIC IP,MAC\rAB12CD34,0,10.0.0.1,02:00:00:00:00:01\r\r"
       "AB12CD34,0,10.0.0.1,02-00-00-00-00-02\r",
       {{4,
         "MAC must be six two-digit hexadecimal numbers joined by colons, "
         "like 00:1A:2B:3C:4D:5E"}}},
      {"an open quote", heading + good + "\"AB12CD34,0\r\n", {{3, "a quoted field is not closed"}}},
      {"nothing planned", heading, {{1, "the plan lists no device"}}},
      {"JSON without a key",
       "[\n  {\"mac\": \"02:00:00:00:00:01\", \"dhcp\": \"0\", \"static_ip\": \"10.0.0.1\"}\n]",
       {{2, "has no \"sn\""}}},
      {"JSON DHCP 2", json(mac, sn, "2"), {{6, "dhcp must be 0 or 1, not 2"}}},
      {"JSON DHCP true", json(mac, sn, "true"), {{6, "dhcp must be 0 or 1, not true"}}},
      {"JSON DHCP 1.0", json(mac, sn, "1.0"), {{6, "dhcp must be 0 or 1, not 1.0"}}},
      {"JSON DHCP in a list", json(mac, sn, "[1]"), {{6, "dhcp must be 0 or 1, not an array"}}},
      {"JSON SN a number", json(mac, "12345678", "1"), {{5, "sn must be a string, not 12345678"}}},
      {"JSON MAC null", json("null", sn, "1"), {{4, "mac must be a string, not null"}}},
      {"JSON MAC none",
       json("\"02:00\"", sn, "1"),
       {{4,
         "mac must be six two-digit hexadecimal numbers joined by colons, "
         "like 00:1A:2B:3C:4D:5E"}}},
      {"JSON not an object",
       "[\n  " + jsonGood + ",\n  \"02:00:00:00:00:02\"\n]",
       {{4, "is not an object"}}},
      {"JSON not an array", "{\"mac\": 1}", {{1, "the plan must be an array of devices"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plan plan = ReadPlan(c.text);
    ASSERT_EQ(plan.refusals.size(), c.refusals.size());
    for (std::size_t i = 0; i < c.refusals.size(); ++i) {
      EXPECT_EQ(plan.refusals[i].line, c.refusals[i].line);
      EXPECT_EQ(plan.refusals[i].reason, c.refusals[i].reason);
    }
  }
  const Plan broken = ReadPlan("[\n  {\"mac\": }\n]");
  ASSERT_EQ(broken.refusals.size(), 1u);
  EXPECT_EQ(broken.refusals[0].line, 2u);
  EXPECT_THAT(broken.refusals[0].reason, testing::StartsWith("is not JSON: "));
}

}  // namespace
}  // namespace brindlemoor
