// The rule of a watch: what one scan of the network shows since the scan
// before, fed tables as scans fill them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/command_outcome.h"
#include "table/device_table.h"
#include "watch/network_watch.h"

namespace brindlemoor {
namespace {

NetworkAdapter Adapter(const char* name, std::uint32_t address) {
  return {name, 2, address, 18, true, false, true};
}
const NetworkAdapter kLan1 = Adapter("lan1", 0xC6120001);  // 198.18.0.1/18
const NetworkAdapter kLan2 = Adapter("lan2", 0xC6124001);  // 198.18.64.1/18

// A device as a scan shows it.
struct Device {
  std::string serialNumber;
  std::string dhcp;
  std::string staticIp;
  std::string mac;
  std::string liveIp;
  // Not owned. Null stands for a device with no adapter: Named then leaves out the "/name" part
  // and FieldText says "none".
  const NetworkAdapter* adapter = nullptr;
  // Empty means the device came from no range, which FieldText tells as "none".
  std::string range = {};
};

// kA and kB differ in serial number, static address, MAC and live address, so a scan listing both
// as they stand starts no conflict. A case that wants one copies a value from one to the other
// through With.
const Device kA{"AB000001", "1", "192.168.1.101", "02:00:00:00:00:01", "198.18.1.1"};
const Device kB{"AB000002", "1", "192.168.1.102", "02:00:00:00:00:02", "198.18.1.2"};

// A scan that worked and found nothing, so it counts as a miss for the devices known before. It
// needs a name of its own: plain {} in a Step would make the optional empty, and that means a
// failed scan.
const std::vector<Device> kNoDevices;
// A scan that could not use the network.
constexpr std::nullopt_t kFailedScan = std::nullopt;

// One scan and what the watch is to tell after it.
struct Step {
  // No value means the scan failed; an empty vector means it succeeded without finding a device.
  // The test takes a different branch for each.
  std::optional<std::vector<Device>> devices;
  // Compared as a whole with the texts from Described, so order and number count. An empty list
  // demands that the watch stays silent after this scan.
  std::vector<std::string> events;
};

struct Case {
  // Becomes the last part of the test's name, so it must be unique in the suite and hold nothing
  // but letters, digits and underscores, as GoogleTest requires.
  std::string name;
  // Fed in order to one watch, so what a step expects depends on the steps before it.
  std::vector<Step> steps;
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string Named(const DeviceTable::RowCopy& device) {
  return device.cells[kColumnMac] + "@" + device.cells[kColumnLiveIp] +
         (device.adapter ? "/" + device.adapter->name : "");
}

// Puts the field's name before its value. Described calls it for the old and the new row, which is
// why the name stands on both sides, as in "dhcp 1 > dhcp 0".
std::string FieldText(const DeviceTable::RowCopy& device, DeviceField field) {
  switch (field) {
    case DeviceField::kSerialNumber:
      return "sn " + device.cells[kColumnSerialNumber];
    case DeviceField::kDhcp:
      return "dhcp " + device.cells[kColumnDhcp];
    case DeviceField::kStaticAddress:
      return "static_ip " + device.cells[kColumnStaticIp];
    case DeviceField::kLiveAddress:
      return "live_ip " + device.cells[kColumnLiveIp];
    case DeviceField::kAdapter:
      return "adapter " + (device.adapter ? device.adapter->name : std::string("none"));
    case DeviceField::kRange:
      return "range " + (device.range.empty() ? std::string("none") : device.range);
  }
  // Reached only by a value that no case above handles. A new DeviceField needs its own case, or
  // its changes would show as empty text.
  return {};
}

// Uses the same words as FieldText for the properties both can name, so "sn" reads alike in a
// change and in a conflict.
std::string KindText(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::kStaticAddress:
      return "static_ip";
    case ConflictKind::kLiveAddress:
      return "live_ip";
    case ConflictKind::kSerialNumber:
      return "sn";
    case ConflictKind::kMac:
      return "mac";
  }
  return {};
}

// "changed 02:00:00:00:00:01@198.18.1.1 sn AB000001 > AB000009", and so on.
std::string Described(const WatchEvent& event) {
  std::string devices;
  // Each device brings its own leading space, so the texts below join the list straight on,
  // whether it holds one device or the two of a conflict.
  for (const auto& device : event.devices) devices.append(" ").append(Named(device));
  switch (event.kind) {
    case WatchEventKind::kAppeared:
      return "appeared" + devices;
    case WatchEventKind::kChanged: {
      std::string text = "changed" + devices;
      for (const DeviceField field : event.changes)
        text += ", " + FieldText(*event.before, field) + " > " + FieldText(event.devices[0], field);
      return text;
    }
    case WatchEventKind::kGone:
      return "gone" + devices;
    case WatchEventKind::kConflictStarted:
      return "conflict started " + KindText(event.conflict) + " " + event.value + devices;
    case WatchEventKind::kConflictEnded:
      return "conflict ended " + KindText(event.conflict) + " " + event.value + devices;
    case WatchEventKind::kScanFailed:
      // The cause is left out of the text; the test compares event.failure separately.
      return "scan failed";
  }
  return {};
}

// Works on a copy, so kA and kB stay as they are for the other cases. Calls nest to alter several
// fields. The member pointer accepts string fields only; the adapter is set by Through.
Device With(Device device, std::string Device::*field, std::string value) {
  device.*field = std::move(value);
  return device;
}
// Keeps a pointer to the adapter, which must therefore outlive the device: pass kLan1 or kLan2,
// not a temporary.
Device Through(Device device, const NetworkAdapter& adapter) {
  device.adapter = &adapter;
  return device;
}

class NetworkWatchTest : public testing::TestWithParam<Case> {};

TEST_P(NetworkWatchTest, TellsWhatEachScanShowsSinceTheOneBefore) {
  // Made once, outside the loop, because its memory of earlier scans is what is being tested. Each
  // Case is a test of its own and so starts with a watch that knows nothing.
  NetworkWatch watch;
  int scan = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("scan " + std::to_string(++scan));
    // Lives for one step. A "gone" text names a device that the current table lacks, so the watch
    // has to keep what it tells of that device beyond the table that listed it.
    DeviceTable table;
    CommandOutcome outcome{CommandStatus::kSuccess, {CommandKind::kScan}, "", ""};
    if (step.devices) {
      for (const Device& device : *step.devices) {
        // The cells stand in column order, since Named and FieldText look them up again by the
        // kColumn constants. The first one stays empty, as no text built here shows it.
        table.AddRowCopy(
            {"", device.serialNumber, device.dhcp, device.staticIp, device.mac, device.liveIp},
            device.adapter, device.range);
      }
    } else {
      // The table stays empty here, just as for kNoDevices, so the status is what tells a failed
      // scan from one that missed every device.
      outcome.status = CommandStatus::kNetworkUnusable;
      outcome.facts.networkFailure = WayFailure{WayStage::kBind, 98};
    }
    std::vector<std::string> events;
    for (const WatchEvent& event : watch.Scanned(outcome, table)) {
      events.push_back(Described(event));
      if (event.kind == WatchEventKind::kScanFailed) {
        EXPECT_EQ(event.failure, (WayFailure{WayStage::kBind, 98}));
      }
    }
    // Does not stop the test, so the later steps still run after a mismatch, and the trace tells
    // which scan, counted from 1, went wrong.
    EXPECT_EQ(events, step.events);
  }
}

// Same MAC as kA, so the watch must report one change rather than a device gone and another
// appeared.
const Device kMoved = With(kA, &Device::liveIp, "198.18.1.9");

// The cases also fix how misses are counted. In OneMissIsNoEvent kB is missed in scan 2, seen in 3
// and missed in 4: being seen starts the count again, so it is not gone. In
// FailedScanIsNeitherAMissNorAChange it is missed in scans 3 and 5 with a failure between, and is
// gone at 5: a failure neither adds to the count nor resets it. Within one scan, conflict events
// follow those about devices. Twins behind lan1 and lan2 conflict over sn and mac, but not over
// the live address they share.
INSTANTIATE_TEST_SUITE_P(
    Scans, NetworkWatchTest,
    testing::Values(
        Case{"FirstScanShowsEveryDeviceAppearing",
             {{{{kA, kB}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.2"}},
              {{{kB, kA}}, {}}}},
        Case{"SerialNumberChanged",
             {{{{kA}}, {"appeared 02:00:00:00:00:01@198.18.1.1"}},
              {{{With(kA, &Device::serialNumber, "AB000009")}},
               {"changed 02:00:00:00:00:01@198.18.1.1, sn AB000001 > sn AB000009"}}}},
        Case{"DhcpChanged",
             {{{{kA}}, {"appeared 02:00:00:00:00:01@198.18.1.1"}},
              {{{With(kA, &Device::dhcp, "0")}},
               {"changed 02:00:00:00:00:01@198.18.1.1, dhcp 1 > dhcp 0"}}}},
        Case{"StaticAddressChanged",
             {{{{kA}}, {"appeared 02:00:00:00:00:01@198.18.1.1"}},
              {{{With(kA, &Device::staticIp, "10.0.0.1")}},
               {"changed 02:00:00:00:00:01@198.18.1.1, static_ip 192.168.1.101 > static_ip "
                "10.0.0.1"}}}},
        Case{"LiveAddressChangedKeepsTheDeviceByItsMac",
             {{{{kA}}, {"appeared 02:00:00:00:00:01@198.18.1.1"}},
              {{{kMoved}},
               {"changed 02:00:00:00:00:01@198.18.1.9, live_ip 198.18.1.1 > live_ip "
                "198.18.1.9"}}}},
        Case{"AdapterChanged",
             {{{{Through(kA, kLan1)}}, {"appeared 02:00:00:00:00:01@198.18.1.1/lan1"}},
              {{{Through(kA, kLan2)}},
               {"changed 02:00:00:00:00:01@198.18.1.1/lan2, adapter lan1 > adapter lan2"}}}},
        Case{"RangeChanged",
             {{{{kA}}, {"appeared 02:00:00:00:00:01@198.18.1.1"}},
              {{{With(kA, &Device::range, "198.18.1.0/24")}},
               {"changed 02:00:00:00:00:01@198.18.1.1, range none > range 198.18.1.0/24"}}}},
        Case{"SeveralFieldsChangedAtOnceInOneEvent",
             {{{{kA}}, {"appeared 02:00:00:00:00:01@198.18.1.1"}},
              {{{With(With(kA, &Device::dhcp, "0"), &Device::serialNumber, "AB000009")}},
               {"changed 02:00:00:00:00:01@198.18.1.1, sn AB000001 > sn AB000009, dhcp 1 > dhcp "
                "0"}}}},
        Case{"MacComparedWhateverTheCaseOfItsHexDigits",
             {{{{With(kA, &Device::mac, "02:00:00:00:00:0a")}},
               {"appeared 02:00:00:00:00:0a@198.18.1.1"}},
              {{{With(kA, &Device::mac, "02:00:00:00:00:0A")}}, {}}}},
        Case{"OneMissIsNoEvent",
             {{{{kA, kB}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.2"}},
              {{{kA}}, {}},
              {{{kA, kB}}, {}},
              {{{kA}}, {}}}},
        Case{"TwoMissesInARowAreGoneToldOnce",
             {{{{kA, kB}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.2"}},
              {{{kA}}, {}},
              {{{kA}}, {"gone 02:00:00:00:00:02@198.18.1.2"}},
              {{{kA}}, {}}}},
        Case{"BackAfterGoneAppearsAgain",
             {{{{kB}}, {"appeared 02:00:00:00:00:02@198.18.1.2"}},
              {kNoDevices, {}},
              {kNoDevices, {"gone 02:00:00:00:00:02@198.18.1.2"}},
              {{{kB}}, {"appeared 02:00:00:00:00:02@198.18.1.2"}}}},
        Case{"FailedScanIsNeitherAMissNorAChange",
             {{{{kA, kB}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.2"}},
              {kFailedScan, {"scan failed"}},
              {{{kA}}, {}},
              {kFailedScan, {"scan failed"}},
              {{{kA}}, {"gone 02:00:00:00:00:02@198.18.1.2"}}}},
        Case{"ConflictStartsAndEndsWithTheSharedValue",
             {{{{kA, kB}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.2"}},
              {{{kA, With(kB, &Device::serialNumber, "AB000001")}},
               {"changed 02:00:00:00:00:02@198.18.1.2, sn AB000002 > sn AB000001",
                "conflict started sn AB000001 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:02@198.18.1.2"}},
              {{{kA, kB}},
               {"changed 02:00:00:00:00:02@198.18.1.2, sn AB000001 > sn AB000002",
                "conflict ended sn AB000001 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:02@198.18.1.2"}}}},
        // Static addresses count only while DHCP is off; an address is
        // compared by the address it spells (192.168.357 is 192.168.1.101).
        Case{"ConflictsOfTheFirstScanStart",
             {{{{With(kA, &Device::dhcp, "0"),
                 With(With(kB, &Device::dhcp, "0"), &Device::staticIp, "192.168.357")}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.2",
                "conflict started static_ip 192.168.1.101 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:02@198.18.1.2"}}}},
        Case{"ConflictEndsWhenADeviceIsGoneNotAtItsFirstMiss",
             {{{{kA, With(kB, &Device::liveIp, "198.18.1.1")}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:02@198.18.1.1",
                "conflict started live_ip 198.18.1.1 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:02@198.18.1.1"}},
              {{{kA}}, {}},
              {{{kA}},
               {"gone 02:00:00:00:00:02@198.18.1.1",
                "conflict ended live_ip 198.18.1.1 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:02@198.18.1.1"}}}},
        Case{"DevicesSharingAMacAreToldApartByLiveAddress",
             {{{{kA, With(kB, &Device::mac, kA.mac)}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:01@198.18.1.2",
                "conflict started mac 02:00:00:00:00:01 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:01@198.18.1.2"}},
              {{{With(With(kB, &Device::mac, kA.mac), &Device::dhcp, "0"), kA}},
               {"changed 02:00:00:00:00:01@198.18.1.2, dhcp 1 > dhcp 0"}},
              {{{kA}}, {}},
              {{{kA}},
               {"gone 02:00:00:00:00:01@198.18.1.2",
                "conflict ended mac 02:00:00:00:00:01 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:01@198.18.1.2"}}}},
        // Twin cells of machines behind two adapters: one address each.
        Case{"DevicesSharingAMacAreToldApartByAdapter",
             {{{{Through(kA, kLan1), Through(kA, kLan2)}},
               {"appeared 02:00:00:00:00:01@198.18.1.1/lan1",
                "appeared 02:00:00:00:00:01@198.18.1.1/lan2",
                "conflict started sn AB000001 02:00:00:00:00:01@198.18.1.1/lan1 "
                "02:00:00:00:00:01@198.18.1.1/lan2",
                "conflict started mac 02:00:00:00:00:01 02:00:00:00:00:01@198.18.1.1/lan1 "
                "02:00:00:00:00:01@198.18.1.1/lan2"}},
              {{{Through(kA, kLan2)}}, {}},
              {{{Through(kA, kLan2)}},
               {"gone 02:00:00:00:00:01@198.18.1.1/lan1",
                "conflict ended sn AB000001 02:00:00:00:00:01@198.18.1.1/lan1 "
                "02:00:00:00:00:01@198.18.1.1/lan2",
                "conflict ended mac 02:00:00:00:00:01 02:00:00:00:00:01@198.18.1.1/lan1 "
                "02:00:00:00:00:01@198.18.1.1/lan2"}}}},
        // Of devices sharing a MAC, the one left where the others stayed has moved.
        Case{"OfDevicesSharingAMacTheOneLeftMoved",
             {{{{kA, With(kB, &Device::mac, kA.mac)}},
               {"appeared 02:00:00:00:00:01@198.18.1.1", "appeared 02:00:00:00:00:01@198.18.1.2",
                "conflict started mac 02:00:00:00:00:01 02:00:00:00:00:01@198.18.1.1 "
                "02:00:00:00:00:01@198.18.1.2"}},
              {{{kA, With(With(kB, &Device::mac, kA.mac), &Device::liveIp, "198.18.1.9")}},
               {"changed 02:00:00:00:00:01@198.18.1.9, live_ip 198.18.1.2 > live_ip "
                "198.18.1.9"}}}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace brindlemoor
