// Reading a plan: the forms a scan writes, what a spreadsheet makes of them,
// and every line a column's rule refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/table_format.h"
#include "plan/plan_file.h"
#include "table/device_table.h"

namespace brindlemoor {
namespace {

using testing::ElementsAre;
using testing::Field;

// "设备一二" in code page 936, and a serial number no code page 936 text spells.
constexpr char kCjkSerial[] = "\xC9\xE8\xB1\xB8\xD2\xBB\xB6\xFE";
constexpr char kUndecodableSerial[] =
    "\xFF\xFF"
    "ABCDEF";

void AddScannedRows(DeviceTable& table) {
  table.AddDeviceRow(DeviceRecord{0, "192.168.1.101", kCjkSerial, "02:00:00:00:00:01"},
                     std::string("198.18.1.1"));
  table.AddDeviceRow(DeviceRecord{1, "192.168.1.102", kUndecodableSerial, "02:00:00:00:00:02"},
                     std::string("198.18.1.2"));
}

auto IsDevice(std::size_t line, std::string mac, std::string sn, std::string dhcp,
              std::string staticIp) {
  return AllOf(Field(&PlannedDevice::line, line), Field(&PlannedDevice::mac, mac),
               Field(&PlannedDevice::serialNumber, sn), Field(&PlannedDevice::dhcp, dhcp),
               Field(&PlannedDevice::staticIp, staticIp));
}

// JSON carries every byte back; CSV carries what its text can, and refuses
// the serial number it could only show as U+FFFD.
TEST(PlanFile, ReadsWhatAScanWrote) {
  DeviceTable table;
  AddScannedRows(table);
  const Plan json = ReadPlan(FormatTableJson(table));
  EXPECT_TRUE(json.refusals.empty());
  EXPECT_THAT(
      json.devices,
      ElementsAre(IsDevice(2, "02:00:00:00:00:01", kCjkSerial, "0", "192.168.1.101"),
                  IsDevice(15, "02:00:00:00:00:02", kUndecodableSerial, "1", "192.168.1.102")));

  const Plan csv = ReadPlan(FormatTableCsv(table));
  EXPECT_THAT(csv.devices,
              ElementsAre(IsDevice(2, "02:00:00:00:00:01", kCjkSerial, "0", "192.168.1.101")));
  ASSERT_EQ(csv.refusals.size(), 1u);
  EXPECT_EQ(csv.refusals[0].line, 3u);
  EXPECT_EQ(csv.refusals[0].reason, "SN holds a character that code page 936 cannot represent");
}

TEST(PlanFile, AnEditedTextWinsOverItsStaleHexTwin) {
  const Plan plan = ReadPlan(R"([{"mac": "02:00:00:00:00:01", "sn": "NEWSN001",
      "sn_hex": "4142313243443334", "dhcp": 1, "static_ip": "10.0.0.1",
      "static_ip_hex": "31302e302e302e31"}])");
  EXPECT_TRUE(plan.refusals.empty());
  EXPECT_THAT(plan.devices,
              ElementsAre(IsDevice(1, "02:00:00:00:00:01", "NEWSN001", "1", "10.0.0.1")));
}

// What spreadsheets do to a CSV file: columns in another order and case, a
// byte order mark, semicolons, quotes around fields, a line break inside one,
// blank lines, LF line ends.
TEST(PlanFile, ReadsCsvAsSpreadsheetsWriteIt) {
  const Plan plan = ReadPlan(
      "\xEF\xBB\xBF"
      "note;mac;Static IP;dhcp;sn\n"
      "\"two\nlines\";02:00:00:00:00:01;10.0.0.1;0;\"AB\"\"CD;12\"\n"
      "\n"
      ";02:00:00:00:00:02;10.0.0.2;1;ABCD1234\n");
  EXPECT_TRUE(plan.refusals.empty());
  EXPECT_THAT(plan.devices,
              ElementsAre(IsDevice(2, "02:00:00:00:00:01", "AB\"CD;12", "0", "10.0.0.1"),
                          IsDevice(5, "02:00:00:00:00:02", "ABCD1234", "1", "10.0.0.2")));
}

TEST(PlanFile, NamesEachRefusedLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<PlanRefusal> refusals;
  };
  const std::string heading = "SN,DHCP,STATIC IP,MAC\r\n";
  const std::string good = "AB12CD34,0,10.0.0.1,02:00:00:00:00:01\r\n";
  const Case cases[] = {
      {"values",
       heading + good + "AB12CD3,2,10.0.0.256,02:00:00:00:00\r\n",
       {{3,
         "SN must be 8 bytes in code page 936, not 7; DHCP must be 0 or 1; STATIC IP is not "
         "an IPv4 address; MAC must be six two-digit hexadecimal numbers joined by colons, "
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
      {"an open quote", heading + good + "\"AB12CD34,0\r\n", {{3, "a quoted field is not closed"}}},
      {"nothing planned", heading, {{1, "the plan lists no device"}}},
      {"JSON without a key",
       "[\n  {\"mac\": \"02:00:00:00:00:01\", \"dhcp\": \"0\", \"static_ip\": \"10.0.0.1\"},\n"
       "  {\"mac\": \"02:00:00:00:00:02\", \"sn\": \"AB12CD34\", \"dhcp\": [],\n"
       "   \"static_ip\": \"10.0.0.1\"}\n]",
       {{2, "has no \"sn\""}, {3, "dhcp must be a string"}}},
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
