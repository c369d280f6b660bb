// Discovery and commands on a computer with several networks: the layout of
// `scripts/isolate --lans 3`, where LAN K is 198.18.((K-1)*64).0/18 with this
// computer at .1 on adapter lanK, devices in a namespace of their own behind
// it, the default route through lan1, and LAN 3's devices answering from
// 198.19.0.0/16, outside their LAN's network.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "exchange/command_exchange.h"
#include "exchange/device_commands.h"
#include "exchange/exchange_observer.h"
#include "network/network_adapters.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "sim/device_simulator.h"
#include "temp_dir.h"
#include "tests/recording_notifier.h"
#include "tests/running_simulator.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;

constexpr int kLans = 3;
constexpr std::size_t kDevicesPerLan = 5;
// The devices here answer as soon as their thread runs, within tens of
// milliseconds on two busy cores built with sanitizers: 100 ms of silence
// ends an exchange after the last answer and not before it.
constexpr ExchangeTiming kShortTiming{100ms, 3000ms};

// This computer's address on LAN `lan` (1-based).
std::uint32_t AdapterAddress(int lan) {
  return *ParseIpv4Text("198.18." + std::to_string((lan - 1) * 64) + ".1");
}
// Where LAN `lan`'s devices answer from.
std::uint32_t FirstDeviceAddress(int lan) {
  if (lan == 3) return *ParseIpv4Text("198.19.1.1");
  return *ParseIpv4Text("198.18." + std::to_string((lan - 1) * 64 + 1) + ".1");
}

// Devices in the namespace of one LAN: the simulator's sockets and thread are
// made by a thread that entered that namespace, so they live there.
class LanDevices {
 public:
  LanDevices(int lan, const std::vector<sim::SimulatedDevice>& devices) {
    sim::SimulatorOptions options;
    options.firstAddress = FirstDeviceAddress(lan);
    std::thread([&] {
      const std::string path = "/run/netns/lan" + std::to_string(lan);
      const int space = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (space < 0 || setns(space, CLONE_NEWNET) != 0) {
        ADD_FAILURE() << "cannot enter " << path;
      } else {
        simulator_ = std::make_unique<RunningSimulator>(options, devices);
      }
      if (space >= 0) close(space);
    }).join();
  }

  std::vector<sim::ReceivedRequest> Requests() const {
    return simulator_ ? (*simulator_)->Requests() : std::vector<sim::ReceivedRequest>{};
  }
  std::size_t RequestsOf(std::uint32_t command) const {
    std::size_t count = 0;
    for (const auto& request : Requests()) count += IsPacketOf(request.bytes, command);
    return count;
  }

 private:
  std::unique_ptr<RunningSimulator> simulator_;  // none when the LAN could not be entered
};

// Device numbers, and so serial numbers and MAC texts, differ between LANs.
std::vector<sim::SimulatedDevice> DevicesOfLan(int lan, std::size_t count = kDevicesPerLan) {
  return sim::MakeDevices(count, FirstDeviceAddress(lan), 1 + (lan - 1) * 1000);
}

// Counts the replies the exchanges hear, for a test that waits for them.
class ReplyCounter : public ExchangeObserver {
 public:
  void OnReply(std::chrono::steady_clock::time_point) override { ++replies_; }
  bool StopRequested() const override { return false; }
  // True once `count` replies have come, false after five seconds without.
  bool AwaitReplies(std::size_t count) const {
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    while (replies_ < count && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(1ms);
    }
    return replies_ >= count;
  }

 private:
  std::atomic<std::size_t> replies_{0};
};

class MultiLanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lans = std::getenv("BRINDLEMOOR_LANS");
    ASSERT_TRUE(lans && std::atoi(lans) == kLans) << "runs inside scripts/isolate --lans " << kLans;
  }

  void StartEveryLan() {
    for (int lan = 1; lan <= kLans; ++lan) {
      lans_.push_back(std::make_unique<LanDevices>(lan, DevicesOfLan(lan)));
    }
  }

  static NetworkAdapter Adapter(int lan) {
    const auto adapter = FindAdapter(ListNetworkAdapters(), "lan" + std::to_string(lan));
    EXPECT_TRUE(adapter) << "lan" << lan;
    return adapter.value_or(NetworkAdapter{});
  }

  // The rows' live addresses, and the adapter each came through.
  static std::multiset<std::pair<std::string, std::string>> Rows(const DeviceTable& table) {
    std::multiset<std::pair<std::string, std::string>> rows;
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      const NetworkAdapter* adapter = table.AdapterOf(row);
      rows.emplace(table.Cell(row, kColumnLiveIp), adapter ? adapter->name : "");
    }
    return rows;
  }

  static std::multiset<std::pair<std::string, std::string>> Expected(std::vector<int> lans) {
    std::multiset<std::pair<std::string, std::string>> rows;
    for (const int lan : lans) {
      for (const auto& device : DevicesOfLan(lan)) {
        rows.emplace(FormatIpv4(device.address), "lan" + std::to_string(lan));
      }
    }
    return rows;
  }

  // The row showing `liveAddress`.
  static std::optional<std::size_t> RowOf(const DeviceTable& table, std::uint32_t liveAddress) {
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
      if (table.Cell(row, kColumnLiveIp) == FormatIpv4(liveAddress)) return row;
    }
    return std::nullopt;
  }

  // Requests the devices of LAN `index + 1` received for `address` alone.
  std::size_t RequestsTo(std::size_t index, std::uint32_t address) const {
    std::size_t count = 0;
    for (const auto& request : lans_[index]->Requests()) count += request.to == address;
    return count;
  }

  std::vector<std::unique_ptr<LanDevices>> lans_;
  RecordingNotifier notices_;
};

TEST_F(MultiLanTest, EveryUsableAdapterIsListed) {
  std::vector<std::string> usable;
  for (const NetworkAdapter& adapter : UsableAdapters(ListNetworkAdapters())) {
    usable.push_back(adapter.Describe());
  }
  EXPECT_THAT(usable,
              ::testing::UnorderedElementsAre("lan1 (198.18.0.1/18)", "lan2 (198.18.64.1/18)",
                                              "lan3 (198.18.128.1/18)"));
}

// What a single socket bound to every address sees: the routes send its
// broadcast out of lan1 only.
TEST_F(MultiLanTest, ABroadcastTheRoutesChooseFindsTheFirstLanOnly) {
  StartEveryLan();
  DeviceTable table;
  ExchangeRequest request{kShortTiming};
  ExchangeReport report;
  SendDeviceCommand(table, kBroadcastTarget, CMD_DISCOVER, {}, request, report);
  EXPECT_FALSE(report.networkFailure);
  std::multiset<std::pair<std::string, std::string>> expected;
  for (const auto& device : DevicesOfLan(1)) expected.emplace(FormatIpv4(device.address), "");
  EXPECT_EQ(Rows(table), expected);
  EXPECT_EQ(lans_[1]->RequestsOf(CMD_DISCOVER), 0u);
  EXPECT_EQ(lans_[2]->RequestsOf(CMD_DISCOVER), 0u);
}

TEST_F(MultiLanTest, ScanFindsEveryDeviceOnEveryLanWithItsAdapter) {
  StartEveryLan();
  DeviceTable table;
  DeviceCommands commands(table, notices_, kCommandWords, kShortTiming);
  const CommandOutcome outcome = commands.Scan();
  EXPECT_EQ(outcome.status, CommandStatus::kSuccess) << outcome.detail;
  EXPECT_EQ(outcome.message, messages::DevicesFound(kLans * kDevicesPerLan));
  EXPECT_EQ(outcome.detail, "");
  EXPECT_EQ(Rows(table), Expected({1, 2, 3}));
  // One request per pass reached each LAN.
  for (const auto& lan : lans_) EXPECT_EQ(lan->RequestsOf(CMD_DISCOVER), 2u);
  EXPECT_TRUE(notices_.messages.empty());
}

TEST_F(MultiLanTest, ChosenAdaptersRestrictTheScan) {
  StartEveryLan();
  DeviceTable table;
  DeviceCommands commands(table, notices_, kCommandWords, kShortTiming);
  commands.ChooseAdapters({Adapter(2), Adapter(3)});
  EXPECT_EQ(commands.Scan().status, CommandStatus::kSuccess);
  EXPECT_EQ(Rows(table), Expected({2, 3}));
  EXPECT_EQ(lans_[0]->RequestsOf(CMD_DISCOVER), 0u);
}

// Set and Reboot of a row go out of the adapter it was found through, also
// to an address outside that adapter's network.
TEST_F(MultiLanTest, SetAndRebootReachADeviceOnTheThirdLan) {
  StartEveryLan();
  DeviceTable table;
  DeviceCommands commands(table, notices_, kCommandWords, kShortTiming);
  ASSERT_EQ(commands.Scan().status, CommandStatus::kSuccess);
  const std::uint32_t device = FirstDeviceAddress(3) + 1;
  const auto row = RowOf(table, device);
  ASSERT_TRUE(row);
  table.SetCell(*row, kColumnStaticIp, "198.19.7.7");

  const CommandOutcome set = commands.SetConfig(table.ReadRow(*row));
  EXPECT_EQ(set.status, CommandStatus::kSuccess) << set.message << " " << set.detail;
  const CommandOutcome reboot = commands.Reboot(table.ReadRow(*row));
  EXPECT_EQ(reboot.status, CommandStatus::kSuccess) << reboot.message << " " << reboot.detail;

  const auto requests = lans_[2]->Requests();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> commandsToDevice;
  for (const auto& request : requests) {
    if (request.to != kAllOnesAddress) {
      commandsToDevice.emplace_back(
          IsPacketOf(request.bytes, CMD_SET_CONFIG) ? CMD_SET_CONFIG : CMD_REBOOT, request.to);
      EXPECT_EQ(request.from.address, AdapterAddress(3));
    }
  }
  EXPECT_THAT(commandsToDevice, ::testing::ElementsAre(std::pair{CMD_SET_CONFIG, device},
                                                       std::pair{CMD_REBOOT, device}));
  EXPECT_EQ(lans_[0]->RequestsOf(CMD_SET_CONFIG) + lans_[1]->RequestsOf(CMD_SET_CONFIG), 0u);
  EXPECT_EQ(lans_[0]->RequestsOf(CMD_REBOOT) + lans_[1]->RequestsOf(CMD_REBOOT), 0u);
}

// A device that does not answer at an address outside its adapter's network:
// the failure says why it may not have.
TEST_F(MultiLanTest, FailureNamesAnAddressOutsideTheAdaptersNetwork) {
  StartEveryLan();
  DeviceTable table;
  DeviceCommands commands(table, notices_, kCommandWords, kShortTiming);
  ASSERT_EQ(commands.Scan().status, CommandStatus::kSuccess);
  const auto row = RowOf(table, FirstDeviceAddress(3));
  ASSERT_TRUE(row);
  table.SetCell(*row, kColumnLiveIp, "198.19.200.200");  // nobody there
  for (const CommandOutcome& outcome :
       {commands.SetConfig(table.ReadRow(*row)), commands.Reboot(table.ReadRow(*row))}) {
    EXPECT_EQ(outcome.status, CommandStatus::kFailed);
    EXPECT_EQ(outcome.message, messages::kFail);
    EXPECT_EQ(outcome.detail,
              messages::NotOnAdapterNetwork("198.19.200.200", "lan3 (198.18.128.1/18)"));
  }
  // Inside the network, silence says nothing more.
  const auto inside = RowOf(table, FirstDeviceAddress(2));
  ASSERT_TRUE(inside);
  table.SetCell(*inside, kColumnLiveIp, "198.18.100.100");
  const CommandOutcome outcome = commands.SetConfig(table.ReadRow(*inside));
  EXPECT_EQ(outcome.status, CommandStatus::kFailed);
  EXPECT_EQ(outcome.detail, "");
}

// Two identical cells of machines, one behind lan1 and one behind lan2: the
// same MACs, serial numbers and addresses. Each device is a row of its own,
// the MACs and serial numbers they share are conflicts, and a plan naming a
// shared MAC sends nothing until --adapter says which device it means.
TEST_F(MultiLanTest, TwinCellsBehindTwoAdaptersAreListedApartAndAskWhichOneAPlanMeans) {
  const auto cell = DevicesOfLan(1, 3);
  for (const auto& device : cell) {
    const std::string add =
        "ip netns exec lan2 ip address add " + FormatIpv4(device.address) + "/32 dev eth0";
    ASSERT_EQ(std::system(add.c_str()), 0);
  }
  lans_.push_back(std::make_unique<LanDevices>(1, cell));
  lans_.push_back(std::make_unique<LanDevices>(2, cell));
  // A device of its own on lan3, which a plan could reach alone.
  lans_.push_back(std::make_unique<LanDevices>(3, DevicesOfLan(3, 1)));

  const auto scan = tests::RunCli({"scan", "--format", "json"});
  EXPECT_EQ(scan.exitCode, 0) << scan.err;
  EXPECT_EQ(scan.err, "7 device found！\n6 conflicts (SN 3, MAC 3)\n");
  const auto devices = nlohmann::json::parse(scan.out);
  ASSERT_EQ(devices.size(), 7u);
  std::multiset<std::string> rows;
  std::map<std::string, std::string> seqOf;  // by MAC and adapter
  for (const auto& device : devices) {
    const std::string where =
        device["mac"].get<std::string>() + " " + device["adapter"]["name"].get<std::string>();
    rows.insert(device["live_ip"].get<std::string>() + " " + where);
    seqOf[where] = device["seq"];
  }
  EXPECT_EQ(rows, (std::multiset<std::string>{
                      "198.18.1.1 02:00:00:00:00:01 lan1", "198.18.1.1 02:00:00:00:00:01 lan2",
                      "198.18.1.2 02:00:00:00:00:02 lan1", "198.18.1.2 02:00:00:00:00:02 lan2",
                      "198.18.1.3 02:00:00:00:00:03 lan1", "198.18.1.3 02:00:00:00:00:03 lan2",
                      "198.19.1.1 02:00:00:00:07:D1 lan3"}));
  for (const auto& device : devices) {
    const std::string mac = device["mac"];
    const std::string adapter = device["adapter"]["name"];
    SCOPED_TRACE(mac + " " + adapter);
    if (adapter == "lan3") {
      EXPECT_EQ(device["conflicts"], nlohmann::json::object());
      continue;
    }
    // Addresses on networks apart do not meet; MACs and serial numbers do.
    const std::string twin = seqOf[mac + (adapter == "lan1" ? " lan2" : " lan1")];
    const nlohmann::json shared = {{"others", 1}, {"rows", {twin}}};
    EXPECT_EQ(device["conflicts"], nlohmann::json({{"sn", shared}, {"mac", shared}}));
  }

  const auto lone = DevicesOfLan(3, 1)[0].settings;
  tests::TempDir dir;
  const std::string plan = "MAC,SN,DHCP,STATIC IP\n" + lone.macAddress + ",NEWSN003,1," +
                           lone.staticIp + "\n" + cell[1].settings.macAddress + ",NEWSN002,1," +
                           cell[1].settings.staticIp + "\n";
  const std::string planPath = tests::Utf8(dir.Write("plan.csv", plan));
  const auto refused = tests::RunCli({"apply", planPath});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, planPath +
                             ":3: MAC 02:00:00:00:00:02 answered from 2 devices: 198.18.1.2 "
                             "through lan1 (198.18.0.1/18), 198.18.1.2 through lan2 "
                             "(198.18.64.1/18); choose one with --adapter\n"
                             "Format error！ (nothing was sent)\n");
  for (const auto& lan : lans_) EXPECT_EQ(lan->RequestsOf(CMD_SET_CONFIG), 0u);

  // Through lan2 alone, the line means the device behind it.
  const std::string twinPlan = "MAC,SN,DHCP,STATIC IP\n" + cell[1].settings.macAddress +
                               ",NEWSN002,1," + cell[1].settings.staticIp + "\n";
  const auto chosen =
      tests::RunCli({"apply", tests::Utf8(dir.Write("twin.csv", twinPlan)), "--adapter", "lan2"});
  EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
  EXPECT_THAT(chosen.out, ::testing::HasSubstr("changed and verified"));
  EXPECT_EQ(lans_[0]->RequestsOf(CMD_SET_CONFIG), 0u);
  EXPECT_EQ(lans_[1]->RequestsOf(CMD_SET_CONFIG), 1u);
}

// lan2 is taken down while the first pass waits: the scan goes on through
// the others, finds their devices and tells what failed.
TEST_F(MultiLanTest, AnAdapterGoingDownMidScanDoesNotStopTheOthers) {
  StartEveryLan();
  DeviceTable table;
  // The first pass's silence is long enough to take lan2 down in.
  DeviceCommands commands(table, notices_, kCommandWords);
  ReplyCounter counter;
  commands.Observe(&counter);
  auto scan = std::async(std::launch::async, [&] { return commands.Scan(); });
  // Every device has answered the first pass.
  EXPECT_TRUE(counter.AwaitReplies(kLans * kDevicesPerLan));
  ASSERT_EQ(std::system("ip link set lan2 down"), 0);
  const CommandOutcome outcome = scan.get();
  EXPECT_EQ(outcome.status, CommandStatus::kSuccess);
  auto rows = Rows(table);
  const auto expected = Expected({1, 3});
  for (const auto& row : expected) EXPECT_EQ(rows.count(row), 1u) << row.first;
  // lan2's devices had answered the first pass before it went down.
  EXPECT_EQ(rows.size(), kLans * kDevicesPerLan);
  EXPECT_EQ(outcome.detail, messages::AdapterDown("lan2 (198.18.64.1/18)"));
}

// The same through the command line, also as built for Windows
// (scripts/test-windows runs these cases against brindlemoor-cli.exe).
TEST_F(MultiLanTest, CommandLineScansEveryLanAndSendsOutOfTheChosenAdapter) {
  StartEveryLan();
  const auto scan = tests::RunCli({"scan", "--format", "csv"});
  EXPECT_EQ(scan.exitCode, 0) << scan.err;
  EXPECT_EQ(scan.err, messages::DevicesFound(kLans * kDevicesPerLan) + "\n");
  std::multiset<std::pair<std::string, std::string>> rows;
  std::istringstream lines(scan.out);
  std::string line;
  std::getline(lines, line);  // the headings
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream record(line.substr(0, line.size() - 1));  // without the CR
    for (std::string field; std::getline(record, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 8u) << line;
    rows.emplace(fields[kColumnLiveIp], fields[6]);
  }
  EXPECT_EQ(rows, Expected({1, 2, 3}));

  const auto device = DevicesOfLan(3)[1];
  const std::string target = FormatIpv4(device.address);
  const auto set =
      tests::RunCli({"set", "--target", target, "--sn", "AB12CD34", "--dhcp", "1", "--static-ip",
                     "198.19.7.7", "--mac", device.settings.macAddress, "--adapter", "lan3"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, std::string(messages::kSuccess) + "\n");
  const auto reboot = tests::RunCli({"reboot", "--target", target, "--adapter", "198.18.128.1"});
  EXPECT_EQ(reboot.exitCode, 0) << reboot.err;
  EXPECT_EQ(RequestsTo(2, device.address), 2u);

  // The routes alone lead out of lan1, where no device has that address;
  // the failure says how to choose the way.
  const std::uint32_t other = DevicesOfLan(3)[2].address;
  const std::string otherText = FormatIpv4(other);
  const auto routed = tests::RunCli({"reboot", "--target", otherText});
  EXPECT_EQ(routed.exitCode, 1);
  EXPECT_EQ(routed.err, std::string(messages::kFail) + " (" +
                            messages::NotOnAnyAdapterNetwork(otherText) + ")\n" +
                            std::string(messages::kNameTheAdapter) + "\n");
  EXPECT_EQ(RequestsTo(2, other), 0u);

  // Found by its MAC, the device gets its settings through the adapter it
  // answered through.
  const auto byDevice =
      tests::RunCli({"set", "--device", DevicesOfLan(3)[2].settings.macAddress, "--sn", "AB12CD35",
                     "--dhcp", "1", "--static-ip", "198.19.7.8", "--mac", "02:00:00:00:77:77"});
  EXPECT_EQ(byDevice.exitCode, 0) << byDevice.err;
  EXPECT_EQ(byDevice.out, std::string(messages::kSuccess) + "\n");
  EXPECT_EQ(byDevice.err,
            messages::DeviceFound(DevicesOfLan(3)[2].settings.macAddress,
                                  messages::SeenAt(otherText, "lan3 (198.18.128.1/18)")) +
                "\n");
  EXPECT_EQ(RequestsTo(2, other), 1u);
}

// A device on none of this computer's networks that a route leads to is
// reached by its address alone: such a target is not refused.
TEST_F(MultiLanTest, CommandLineReachesADeviceARouteLeadsTo) {
  StartEveryLan();
  ASSERT_EQ(std::system("ip route add 198.19.0.0/16 dev lan3"), 0);
  const std::uint32_t device = DevicesOfLan(3)[1].address;
  const auto reboot = tests::RunCli({"reboot", "--target", FormatIpv4(device)});
  EXPECT_EQ(reboot.exitCode, 0) << reboot.err;
  EXPECT_EQ(reboot.out, std::string(messages::kRebootSuccess) + "\n");
  EXPECT_EQ(reboot.err, "");
  EXPECT_EQ(RequestsTo(2, device), 1u);
}

TEST_F(MultiLanTest, NoUsableAdapterIsSaidPlainlyAndKeepsTheList) {
  for (int lan = 1; lan <= kLans; ++lan) {
    ASSERT_EQ(std::system(("ip link set lan" + std::to_string(lan) + " down").c_str()), 0);
  }
  DeviceTable table;
  table.AddDeviceRow(DeviceRecord{0, "10.0.0.1", "AB12CD34", "00:11:22:33:44:55"}, "198.18.0.9");
  DeviceCommands commands(table, notices_, kCommandWords, kShortTiming);
  const CommandOutcome outcome = commands.Scan();
  EXPECT_EQ(outcome.status, CommandStatus::kNetworkUnusable);
  EXPECT_EQ(outcome.message, messages::kNoUsableAdapter);
  EXPECT_EQ(outcome.detail, "");
  EXPECT_EQ(table.RowCount(), 1u);
  // Chosen by name, a down adapter is named.
  commands.ChooseAdapters({Adapter(2)});
  const CommandOutcome chosen = commands.Scan();
  EXPECT_EQ(chosen.status, CommandStatus::kNetworkUnusable);
  EXPECT_EQ(chosen.detail, messages::AdapterDown("lan2 (198.18.64.1/18)"));
  EXPECT_EQ(table.RowCount(), 1u);
}

}  // namespace
}  // namespace brindlemoor
