// The simulated devices' own judgement of the settings they are sent.
#include <gtest/gtest.h>

#include "sim/settings_rules.h"

namespace brindlemoor::sim {
namespace {

// Each row but the first two changes one field of settings that pass, so a refusal can be laid to
// that field alone. Serials of 7 and 9 bytes stand on either side of the 8 in the good one.
TEST(DeviceAcceptsSettings, JudgesEachFieldByTheDevicesRules) {
  const DeviceRecord good{0, "192.168.1.10", "AB123456", "00:1a:2B:3c:4D:5e"};
  struct Case {
    const char* name;
    DeviceRecord settings;
    bool accepted;
  };
  // Works on a copy, so a change made for one row never reaches another row or the good settings.
  const auto with = [&good](auto change) {
    DeviceRecord settings = good;
    change(settings);
    return settings;
  };
  // The row with a sign keeps the length and the colons right, so it catches a check that reads
  // each group as a number and takes "+0" for 0.
  const Case cases[] = {
      {"all good", good, true},
      {"DHCP 1", with([](DeviceRecord& s) { s.dhcpMode = 1; }), true},
      {"DHCP 2", with([](DeviceRecord& s) { s.dhcpMode = 2; }), false},
      {"shorthand address", with([](DeviceRecord& s) { s.staticIp = "10.1"; }), true},
      {"address out of range", with([](DeviceRecord& s) { s.staticIp = "10.0.0.256"; }), false},
      {"no address", with([](DeviceRecord& s) { s.staticIp = "abc"; }), false},
      {"empty address", with([](DeviceRecord& s) { s.staticIp = ""; }), false},
      {"limited broadcast", with([](DeviceRecord& s) { s.staticIp = "255.255.255.255"; }), false},
      {"multicast", with([](DeviceRecord& s) { s.staticIp = "224.0.0.1"; }), false},
      {"all zeros", with([](DeviceRecord& s) { s.staticIp = "0.0.0.0"; }), false},
      {"serial of 7 bytes", with([](DeviceRecord& s) { s.serialNumber = "AB12345"; }), false},
      {"serial of 9 bytes", with([](DeviceRecord& s) { s.serialNumber = "AB1234567"; }), false},
      {"MAC with dashes", with([](DeviceRecord& s) { s.macAddress = "00-1a-2B-3c-4D-5e"; }), false},
      {"MAC with a sign", with([](DeviceRecord& s) { s.macAddress = "+0:1a:2B:3c:4D:5e"; }), false},
      {"MAC one group short", with([](DeviceRecord& s) { s.macAddress = "00:1a:2B:3c:4D"; }),
       false},
      {"MAC non-hex", with([](DeviceRecord& s) { s.macAddress = "00:1a:2B:3c:4D:5g"; }), false},
  };
  // EXPECT lets the loop go on after a mismatch, and the name tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(DeviceAcceptsSettings(c.settings), c.accepted) << c.name;
}

}  // namespace
}  // namespace brindlemoor::sim
