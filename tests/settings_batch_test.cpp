// Sending many devices their settings at once: each answer reaches the
// request it belongs to, silence is told apart from refusal, and a port held
// by another program stops everything before anything goes out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "exchange/settings_batch.h"
#include "exchange/udp_socket.h"
#include "network/network_adapters.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "running_simulator.h"

namespace brindlemoor {
namespace {

constexpr std::size_t kDevices = 150;

SettingsDelivery DeliveryFor(const sim::SimulatedDevice& device, DeviceRecord settings,
                             const NetworkAdapter& adapter) {
  SettingsDelivery delivery;
  delivery.record = std::get<RecordBytes>(EncodeDeviceRecord(settings));
  delivery.target = device.address;
  delivery.requestedStaticAddress = ParseIpv4Text(settings.staticIp);
  delivery.adapter = adapter;
  return delivery;
}

std::size_t SetRequestsTo(const std::vector<sim::ReceivedRequest>& requests, std::uint32_t to) {
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [&](const sim::ReceivedRequest& request) {
        return request.to == to && IsPacketOf(request.bytes, CMD_SET_CONFIG);
      }));
}

TEST(SettingsBatch, EachDeviceGetsItsOwnAnswer) {
  RunningSimulator simulator(kDevices, std::chrono::milliseconds(0));
  const std::vector<NetworkAdapter> adapters = UsableAdapters(ListNetworkAdapters());
  ASSERT_EQ(adapters.size(), 1u);
  const auto devices = simulator->Devices();

  // Every device a new serial number; every tenth also a multicast static
  // address, which it refuses; and one address nobody answers from.
  std::vector<SettingsDelivery> deliveries;
  std::vector<DeviceRecord> asked;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    DeviceRecord settings = devices[i].settings;
    settings.serialNumber = "NEW" + std::to_string(10000 + i);
    if (i % 10 == 0) settings.staticIp = "224.0.0." + std::to_string(i % 200 + 1);
    asked.push_back(settings);
    deliveries.push_back(DeliveryFor(devices[i], settings, adapters[0]));
  }
  sim::SimulatedDevice nobody = devices[0];
  nobody.address = HostAddress(200);
  deliveries.push_back(DeliveryFor(nobody, nobody.settings, adapters[0]));

  SettingsBatchOptions options;
  options.parallel = 8;
  options.silence = std::chrono::milliseconds(300);
  std::vector<std::size_t> progress;
  std::optional<WayFailure> failure;
  const auto outcomes = DeliverSettings(
      deliveries, options, [&](std::size_t done) { progress.push_back(done); }, failure);
  EXPECT_FALSE(failure);
  ASSERT_EQ(outcomes.size(), deliveries.size());
  const auto after = simulator->Devices();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const bool refused = i % 10 == 0;
    EXPECT_EQ(outcomes[i].result, refused ? DeliveryResult::kRefused : DeliveryResult::kAccepted)
        << i;
    EXPECT_EQ(after[i].settings, refused ? devices[i].settings : asked[i]) << i;
  }
  EXPECT_EQ(outcomes.back().result, DeliveryResult::kNoAnswer);
  // The silent one is asked as often as the options allow, the others once.
  const auto requests = simulator->Requests();
  EXPECT_EQ(SetRequestsTo(requests, HostAddress(200)), 2u);
  EXPECT_EQ(SetRequestsTo(requests, HostAddress(1)), 1u);
  ASSERT_EQ(progress.size(), deliveries.size());
  EXPECT_EQ(progress.back(), deliveries.size());
}

// Junk at a high rate, and a stranger that answers every request with
// success while the devices' own answers are lost: the batch gives up on each
// device after its attempts, while the junk still comes, and takes no
// stranger's answer for a device's.
TEST(SettingsBatch, AFloodNeitherHoldsTheBatchNorIsCredited) {
  constexpr std::size_t kCount = 20;
  sim::SimulatorOptions simulated;
  simulated.count = kCount;
  simulated.firstAddress = HostAddress(1);
  simulated.faults.dropShare = 1;
  simulated.faults.strangerSetReply = HostAddress(150);
  simulated.faults.junkFloodRate = 100'000;
  RunningSimulator simulator(simulated);
  const std::vector<NetworkAdapter> adapters = UsableAdapters(ListNetworkAdapters());
  ASSERT_EQ(adapters.size(), 1u);

  std::vector<SettingsDelivery> deliveries;
  for (const auto& device : simulator->Devices()) {
    DeviceRecord settings = device.settings;
    settings.serialNumber = "FLOODED1";
    deliveries.push_back(DeliveryFor(device, settings, adapters[0]));
  }
  SettingsBatchOptions options;
  options.parallel = 8;
  options.silence = std::chrono::milliseconds(300);
  std::optional<WayFailure> failure;
  const auto outcomes = DeliverSettings(deliveries, options, {}, failure);
  const auto junkAtTheEnd = simulator->JunkFloodSent();
  // Ended while flooded: the junk goes on after it.
  while (simulator->JunkFloodSent() == junkAtTheEnd) std::this_thread::yield();
  simulator->Stop();

  EXPECT_FALSE(failure);
  EXPECT_GT(junkAtTheEnd, 0u);
  ASSERT_EQ(outcomes.size(), kCount);
  const auto requests = simulator->Requests();
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(outcomes[i].result, DeliveryResult::kNoAnswer) << i;
    EXPECT_EQ(SetRequestsTo(requests, HostAddress(static_cast<int>(i) + 1)), 2u) << i;
  }
}

// The MACs of the set-configuration requests the simulator received, in the
// order they came.
std::vector<std::string> SetRequestMacs(const std::vector<sim::ReceivedRequest>& requests) {
  std::vector<std::string> macs;
  for (const sim::ReceivedRequest& request : requests) {
    if (!IsPacketOf(request.bytes, CMD_SET_CONFIG) ||
        request.bytes.size() < kHeaderSize + kDeviceRecordSize)
      continue;
    const auto body = std::span<const std::uint8_t>(request.bytes)
                          .subspan(kHeaderSize)
                          .first<kDeviceRecordSize>();
    macs.push_back(DecodeDeviceRecord(body).macAddress);
  }
  return macs;
}

// A set reply names no device: two devices answering from one address must
// not be asked at the same time, or either answer could be taken for the
// other's. With every reply lost, the first device's every attempt reaches
// the simulator before the second device's first.
TEST(SettingsBatch, TwoDevicesBehindOneAddressAreAskedInTurn) {
  struct Case {
    const char* name;
    bool repliesLost;
    std::vector<int> askedInOrder;  // which device each request was for
    DeliveryResult result;
  };
  const Case cases[] = {
      {"answers lost", true, {0, 0, 1, 1}, DeliveryResult::kNoAnswer},
      {"answers come", false, {0, 1}, DeliveryResult::kAccepted},
  };
  for (const Case& c : cases) {
    sim::SimulatorOptions simulated;
    simulated.faults.loseSetReplies = c.repliesLost;
    auto devices = sim::MakeDevices(2, HostAddress(1));
    devices[1].address = devices[0].address;
    sim::DeviceSimulator simulator(simulated, devices);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    const std::vector<NetworkAdapter> adapters = UsableAdapters(ListNetworkAdapters());
    ASSERT_EQ(adapters.size(), 1u);

    std::vector<SettingsDelivery> deliveries;
    for (const auto& device : devices) {
      DeviceRecord settings = device.settings;
      settings.serialNumber = "INTURN01";
      deliveries.push_back(DeliveryFor(device, settings, adapters[0]));
    }
    SettingsBatchOptions options;
    options.silence = std::chrono::milliseconds(150);
    std::optional<WayFailure> failure;
    const auto outcomes = DeliverSettings(deliveries, options, {}, failure);
    simulator.Stop();

    EXPECT_FALSE(failure) << c.name;
    std::vector<std::string> expected;
    for (const int device : c.askedInOrder) expected.push_back(devices[device].settings.macAddress);
    EXPECT_EQ(SetRequestMacs(simulator.Requests()), expected) << c.name;
    ASSERT_EQ(outcomes.size(), 2u) << c.name;
    EXPECT_EQ(outcomes[0].result, c.result) << c.name;
    EXPECT_EQ(outcomes[1].result, c.result) << c.name;
    // Lost or not, the answers' settings took effect on each device.
    for (const auto& device : simulator.Devices())
      EXPECT_EQ(device.settings.serialNumber, "INTURN01") << c.name;
  }
}

TEST(SettingsBatch, ABusyPortSendsNothing) {
  RunningSimulator simulator(1, std::chrono::milliseconds(0));
  SocketLibrary library;
  UdpSocket holder;
  ASSERT_TRUE(holder.Open() && holder.Bind({0, LOCAL_PORT}));
  const auto devices = simulator->Devices();
  SettingsDelivery delivery;
  delivery.record = std::get<RecordBytes>(EncodeDeviceRecord(devices[0].settings));
  delivery.target = devices[0].address;
  std::optional<WayFailure> failure;
  const auto outcomes = DeliverSettings({&delivery, 1}, {}, {}, failure);
  ASSERT_TRUE(failure);
  EXPECT_THAT(WayFailureWords(*failure), testing::StartsWith("Cannot listen on UDP port 8011: "));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].result, DeliveryResult::kNotSent);
  EXPECT_TRUE(simulator->Requests().empty());
}

}  // namespace
}  // namespace brindlemoor
