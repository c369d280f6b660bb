// Sending many devices their settings at once: each answer reaches the
// request it belongs to, silence is told apart from refusal, and a port held
// by another program stops everything before anything goes out.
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
  std::string failure;
  const auto outcomes = DeliverSettings(
      deliveries, options, [&](std::size_t done) { progress.push_back(done); }, failure);
  EXPECT_EQ(failure, "");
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
  std::string failure;
  const auto outcomes = DeliverSettings(deliveries, options, {}, failure);
  const auto junkAtTheEnd = simulator->JunkFloodSent();
  // Ended while flooded: the junk goes on after it.
  while (simulator->JunkFloodSent() == junkAtTheEnd) std::this_thread::yield();
  simulator->Stop();

  EXPECT_EQ(failure, "");
  EXPECT_GT(junkAtTheEnd, 0u);
  ASSERT_EQ(outcomes.size(), kCount);
  const auto requests = simulator->Requests();
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(outcomes[i].result, DeliveryResult::kNoAnswer) << i;
    EXPECT_EQ(SetRequestsTo(requests, HostAddress(static_cast<int>(i) + 1)), 2u) << i;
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
  std::string failure;
  const auto outcomes = DeliverSettings({&delivery, 1}, {}, {}, failure);
  EXPECT_NE(failure.find("Cannot listen on UDP port 8011"), std::string::npos) << failure;
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].result, DeliveryResult::kNotSent);
  EXPECT_TRUE(simulator->Requests().empty());
}

}  // namespace
}  // namespace brindlemoor
