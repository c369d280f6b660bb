// Discovery and commands for devices behind a router: the layout of
// `scripts/isolate --routed 61 --routed-net 10.77.0.0/26`. This computer is
// 198.51.100.2/24 on adapter wan (and 198.18.0.1/16 on v0, which holds the
// default route); the router is 198.51.100.1 and 10.77.0.62, and a device
// answers from each of 10.77.0.1 to 10.77.0.61 in the namespace site, where
// no broadcast of this computer reaches.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exchange/address_range.h"
#include "exchange/command_exchange.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_observer.h"
#include "exchange/route_choice.h"
#include "network/network_adapters.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "sim/device_simulator.h"
#include "sim/interface_addresses.h"
#include "tests/recording_notifier.h"
#include "tests/running_simulator.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kSiteDevices = 61;
constexpr ExchangeTiming kShortTiming{200ms, 5000ms};

// The simulator of the site's devices, one answering from each address of
// the site's interface: its sockets and thread are made by a thread that
// entered the namespace site, so they live there.
class SiteDevices {
 public:
  SiteDevices() {
    std::thread([&] {
      const int space = open("/run/netns/site", O_RDONLY | O_CLOEXEC);
      if (space < 0 || setns(space, CLONE_NEWNET) != 0) {
        ADD_FAILURE() << "cannot enter the namespace site";
      } else if (const auto addresses = sim::InterfaceAddresses("eth0")) {
        simulator_ = std::make_unique<RunningSimulator>(sim::SimulatorOptions{},
                                                        sim::MakeDevicesAt(*addresses));
      }
      if (space >= 0) close(space);
    }).join();
  }

  std::vector<sim::ReceivedRequest> RequestsOf(std::uint32_t command) const {
    std::vector<sim::ReceivedRequest> requests;
    if (!simulator_) return requests;
    for (auto& request : (*simulator_)->Requests()) {
      if (IsPacketOf(request.bytes, command)) requests.push_back(std::move(request));
    }
    return requests;
  }
  std::vector<sim::SimulatedDevice> Devices() const {
    return simulator_ ? (*simulator_)->Devices() : std::vector<sim::SimulatedDevice>{};
  }

 private:
  std::unique_ptr<RunningSimulator> simulator_;
};

AddressRange Range(std::string_view text) {
  const RangeReading reading = ReadAddressRange(text, ListNetworkAdapters(), false);
  EXPECT_TRUE(reading.range) << text;
  return reading.range.value_or(AddressRange{});
}

ScanReach Reach(std::vector<std::string_view> ranges, bool broadcast = true) {
  ScanReach reach;
  for (const std::string_view text : ranges) reach.ranges.push_back(Range(text));
  reach.broadcast = broadcast;
  return reach;
}

// "10.77.0.first" to "10.77.0.last".
std::set<std::string> SiteAddresses(int first, int last) {
  std::set<std::string> addresses;
  for (int i = first; i <= last; ++i) addresses.insert("10.77.0." + std::to_string(i));
  return addresses;
}

std::set<std::string> LiveAddresses(const DeviceTable& table) {
  std::set<std::string> addresses;
  for (std::size_t row = 0; row < table.RowCount(); ++row)
    addresses.insert(table.Cell(row, kColumnLiveIp));
  return addresses;
}

class RoutedSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* net = std::getenv("BRINDLEMOOR_ROUTED_NET");
    ASSERT_TRUE(net && std::string(net) == "10.77.0.0/26")
        << "runs inside scripts/isolate --routed 61 --routed-net 10.77.0.0/26";
  }

  static NetworkAdapter Wan() {
    const auto wan = FindAdapter(ListNetworkAdapters(), "wan");
    EXPECT_TRUE(wan);
    return wan.value_or(NetworkAdapter{});
  }

  SiteDevices site_;
  DeviceTable table_;
  RecordingNotifier notices_;
  DeviceCommands commands_{table_, notices_, kCommandWords, kShortTiming};
};

TEST_F(RoutedSiteTest, ABroadcastReachesNoneOfThem) {
  const CommandOutcome outcome = commands_.Scan();
  EXPECT_EQ(outcome.status, CommandStatus::kSuccess);
  EXPECT_EQ(table_.RowCount(), 0u);
  EXPECT_TRUE(site_.RequestsOf(CMD_DISCOVER).empty());
}

// Each row names the range it was asked through and the adapter the routes
// chose; every address of the range is asked once a pass, and only those.
TEST_F(RoutedSiteTest, ARangeFindsExactlyTheDevicesInIt) {
  struct Case {
    std::string_view range;
    bool broadcast;
    int first;
    int last;
  };
  const Case cases[] = {
      {"10.77.0.0/26", true, 1, 61},  // the router's own .62 is asked too, and answers nothing
      {"10.77.0.10-10.77.0.20", false, 10, 20},
      {"10.77.0.33", false, 33, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const std::size_t earlier = site_.RequestsOf(CMD_DISCOVER).size();
    commands_.Reach(Reach({c.range}, c.broadcast));
    const CommandOutcome outcome = commands_.Scan();
    EXPECT_EQ(outcome.status, CommandStatus::kSuccess);
    EXPECT_EQ(outcome.detail, "");
    EXPECT_EQ(LiveAddresses(table_), SiteAddresses(c.first, c.last));
    for (std::size_t row = 0; row < table_.RowCount(); ++row) {
      EXPECT_EQ(table_.RangeOf(row), c.range);
      ASSERT_TRUE(table_.AdapterOf(row));
      EXPECT_EQ(table_.AdapterOf(row)->Describe(), "wan (198.51.100.2/24)");
    }
    std::multiset<std::string> asked;
    const auto requests = site_.RequestsOf(CMD_DISCOVER);
    for (std::size_t i = earlier; i < requests.size(); ++i)
      asked.insert(FormatIpv4(requests[i].to));
    std::multiset<std::string> twice;
    for (const std::string& address : SiteAddresses(c.first, c.last)) {
      twice.insert(address);
      twice.insert(address);
    }
    EXPECT_EQ(asked, twice);
  }
}

// Set and Reboot of a row found through a range go the routes' way to its
// live address, and only the device there takes them.
TEST_F(RoutedSiteTest, SetAndRebootReachADeviceBehindTheRouter) {
  commands_.Reach(Reach({"10.77.0.0/26"}, false));
  ASSERT_EQ(commands_.Scan().status, CommandStatus::kSuccess);
  std::size_t row = 0;
  while (row < table_.RowCount() && table_.Cell(row, kColumnLiveIp) != "10.77.0.5") ++row;
  ASSERT_LT(row, table_.RowCount());
  RowSettings settings = table_.ReadRow(row);
  EXPECT_FALSE(settings.adapter);
  settings.record.serialNumber = "ROUTED01";
  const CommandOutcome set = commands_.SetConfig(settings);
  EXPECT_EQ(set.status, CommandStatus::kSuccess) << set.message << " " << set.detail;
  std::size_t changed = 0;
  for (const sim::SimulatedDevice& device : site_.Devices()) {
    if (device.settings.serialNumber != "ROUTED01") continue;
    ++changed;
    EXPECT_EQ(FormatIpv4(device.address), "10.77.0.5");
  }
  EXPECT_EQ(changed, 1u);

  const CommandOutcome reboot = commands_.Reboot(table_.ReadRow(row));
  EXPECT_EQ(reboot.status, CommandStatus::kSuccess) << reboot.message << " " << reboot.detail;
  const auto reboots = site_.RequestsOf(CMD_REBOOT);
  ASSERT_EQ(reboots.size(), 1u);
  EXPECT_EQ(FormatIpv4(reboots.front().to), "10.77.0.5");
}

// Nobody answers there: each pass ends its silence after the last request,
// not at the overall bound, and nothing is told but the count.
TEST_F(RoutedSiteTest, ARangeHoldingNoDeviceCostsItsSilencesOnly) {
  std::vector<ExchangeTimes> passes;
  commands_.RecordExchangeTimes(&passes);
  commands_.Reach(Reach({"10.77.9.0/28"}, false));
  const CommandOutcome outcome = commands_.Scan();
  EXPECT_EQ(outcome.status, CommandStatus::kSuccess);
  EXPECT_EQ(outcome.message, messages::DevicesFound(0));
  EXPECT_EQ(outcome.detail, "");
  ASSERT_EQ(passes.size(), 2u);
  for (const ExchangeTimes& pass : passes) {
    ASSERT_TRUE(pass.lastRangeRequest);
    EXPECT_FALSE(pass.lastReply);
    EXPECT_GE(pass.ended - *pass.lastRangeRequest, kShortTiming.silence);
    EXPECT_LT(pass.ended - *pass.lastRangeRequest, kShortTiming.overallBound);
  }
}

// Counted where the requests arrive: one pass of 62 requests at 50 a
// second spreads over at least (62 - 1) / 50 s, however fast the computer.
TEST_F(RoutedSiteTest, TheRequestsOfARangeKeepToTheRate) {
  constexpr double kRate = 50;
  ExchangeRequest request{kShortTiming};
  request.ranges = {{Range("10.77.0.0/26"), Wan()}};
  request.rangeRate = kRate;
  ExchangeReport report;
  EXPECT_EQ(RunDiscoveryPass(table_, request, report), static_cast<int>(kSiteDevices));
  EXPECT_FALSE(report.networkFailure);
  const auto requests = site_.RequestsOf(CMD_DISCOVER);
  ASSERT_EQ(requests.size(), kSiteDevices);
  const auto [first, last] = std::minmax_element(
      requests.begin(), requests.end(),
      [](const sim::ReceivedRequest& a, const sim::ReceivedRequest& b) { return a.at < b.at; });
  // The first request leaves at once, so the 61 devices' span 59 intervals
  // at least; the scheduling of the simulator's thread may shorten it by a
  // little, never by a tenth of the whole.
  EXPECT_GE(last->at - first->at, std::chrono::duration<double>(59 / kRate * 0.9));
}

// A stop during the requests ends the pass at once, and no second pass runs.
TEST_F(RoutedSiteTest, AStopEndsARangeMidway) {
  class StopAfter : public ExchangeObserver {
   public:
    void OnRequestSent() override { ++passes; }
    void OnRangeRequestsSent(std::uint64_t done, std::uint64_t all) override {
      sent = done;
      total = all;
    }
    bool StopRequested() const override { return sent >= 100; }
    int passes = 0;
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
  } observer;
  commands_.Observe(&observer);
  commands_.Reach(Reach({"10.77.0.0/16"}, false));
  commands_.Scan();
  EXPECT_EQ(observer.passes, 1);
  EXPECT_EQ(observer.total, 65534u);
  EXPECT_LT(observer.sent, 200u);
}

// Without a route to it (here: without the default route) a range is not
// asked; a scan of ranges alone, none of which a route leads to, cannot use
// the network, and one beside others tells of it.
TEST_F(RoutedSiteTest, ARangeNoRouteLeadsToIsTold) {
  ASSERT_EQ(std::system("ip route del default"), 0);
  EXPECT_FALSE(RouteAdapterTo(*ParseIpv4Text("203.0.113.7"), ListNetworkAdapters()));
  const std::string noRoute = messages::NoRouteToRange("203.0.113.0/28");

  commands_.Reach(Reach({"203.0.113.0/28"}, false));
  const CommandOutcome alone = commands_.Scan();
  EXPECT_EQ(alone.status, CommandStatus::kNetworkUnusable);
  EXPECT_EQ(alone.message, noRoute);

  commands_.Reach(Reach({"203.0.113.0/28", "10.77.0.1-10.77.0.3"}, false));
  const CommandOutcome beside = commands_.Scan();
  EXPECT_EQ(beside.status, CommandStatus::kSuccess);
  EXPECT_EQ(beside.message, messages::DevicesFound(3));
  EXPECT_EQ(beside.detail, noRoute);
}

}  // namespace
}  // namespace brindlemoor
