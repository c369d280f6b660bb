#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "exchange/udp_socket.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "sim/device_simulator.h"
#include "table/cell_validation.h"
#include "table/device_table.h"

namespace brindlemoor::sim {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using testing::HasSubstr;

// Puts the first octet in the highest byte, so addresses count upwards as numbers: Ip(198, 18, 1,
// 1) + 2 is 198.18.1.3.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

constexpr std::uint16_t kDevicePort = 8010;
constexpr std::uint16_t kToolPort = 8011;
constexpr std::size_t kDeviceCount = 8;  // the namespace holds 8 extra addresses
constexpr std::uint32_t kToolAddress = Ip(198, 18, 0, 1);
constexpr std::uint32_t kFirstDeviceAddress = Ip(198, 18, 1, 1);
constexpr std::uint32_t kSubnetBroadcast = Ip(198, 18, 255, 255);
constexpr std::uint32_t kLoopback = Ip(127, 0, 0, 1);
constexpr std::uint32_t kNoDevice = 0;  // in place of a device index: nobody

std::uint32_t DeviceAddress(std::size_t i) {
  return kFirstDeviceAddress + static_cast<std::uint32_t>(i);
}

Bytes Request(std::uint32_t command) { return EncodePacket(command); }

// std::get throws if the encoder returns its other alternative, so settings passed here must be
// encodable even when the device is meant to refuse them, such as a serial number of 9 bytes.
Bytes SetConfigRequest(const DeviceRecord& settings) {
  const auto record = std::get<RecordBytes>(EncodeDeviceRecord(settings));
  return EncodePacket(CMD_SET_CONFIG, record);
}

Bytes DiscoveryReplyOf(const DeviceRecord& settings) {
  const auto reply = EncodeDiscoveryReply(std::get<RecordBytes>(EncodeDeviceRecord(settings)));
  return Bytes(reply.begin(), reply.end());
}

Bytes SetConfigReply(std::uint32_t result) {
  const auto reply = EncodeSetConfigReply(result);
  return Bytes(reply.begin(), reply.end());
}

// The arrival time is taken when the tool reads the datagram, and the jitter test measures the
// spread of the replies by it.
struct Reply {
  Ipv4Endpoint from;
  Bytes bytes;
  Clock::time_point arrival;
};

// What a reply must be: who sends it and its bytes.
using ExpectedReply = std::pair<std::uint32_t, Bytes>;

// Checks the sender's port here because ExpectedReply has no place for it. Duplicates are kept, so
// a device that answers twice makes the comparison fail.
std::vector<ExpectedReply> SortedSendersAndBytes(const std::vector<Reply>& replies) {
  std::vector<ExpectedReply> seen;
  for (const Reply& reply : replies) {
    EXPECT_EQ(reply.from.port, kDevicePort);
    seen.emplace_back(reply.from.address, reply.bytes);
  }
  std::sort(seen.begin(), seen.end());
  return seen;
}

std::vector<ExpectedReply> Sorted(std::vector<ExpectedReply> replies) {
  std::sort(replies.begin(), replies.end());
  return replies;
}

// The tool's end: a plain socket on the tool's port, as the tool has it.
class ToolSocket {
 public:
  // Address 0 binds to all local addresses. A test that checks the tool's own address as the
  // simulator sees it passes that address instead. The checks are EXPECT because ASSERT returns
  // from the function, which a constructor does not allow.
  explicit ToolSocket(std::uint32_t local = 0) {
    EXPECT_TRUE(socket_.Open());
    // Without this the system refuses to send to a broadcast address.
    EXPECT_TRUE(socket_.EnableBroadcast());
    EXPECT_TRUE(socket_.Bind({local, kToolPort})) << LastSocketError();
  }

  void Send(const Bytes& datagram, std::uint32_t to) {
    EXPECT_TRUE(socket_.SendTo(datagram, {to, kDevicePort})) << LastSocketError();
  }

  // Every datagram until none has come for `quiet`.
  std::vector<Reply> Collect(std::chrono::milliseconds quiet = 300ms) {
    // The quiet period starts again after each datagram, so a call lasts at least that long and
    // longer when replies trickle in. A test that expects silence pays the whole period.
    std::vector<Reply> replies;
    Bytes buffer(1024);
    while (socket_.WaitReadable(quiet) == UdpSocket::Wait::kReadable) {
      UdpSocket::Datagram datagram;
      // A wake-up that brings no datagram is passed over, and the wait begins anew.
      if (socket_.ReceiveFrom(buffer, datagram) != UdpSocket::Receive::kDatagram) continue;
      replies.push_back(
          {datagram.from, Bytes(buffer.begin(), buffer.begin() + datagram.length), Clock::now()});
    }
    return replies;
  }

  // Replies that come before Collect starts are not lost: the socket is bound since its
  // construction, and the system queues them.
  std::vector<Reply> Ask(const Bytes& request, std::uint32_t to) {
    Send(request, to);
    return Collect();
  }

 private:
  UdpSocket socket_;
};

// Leaving firstAddress unset makes the devices share the simulator's address, and then only the
// contents of a reply tell them apart.
SimulatorOptions OptionsFor(bool ownAddresses) {
  SimulatorOptions options;
  options.count = kDeviceCount;
  if (ownAddresses) options.firstAddress = kFirstDeviceAddress;
  return options;
}

// A failed start is reported but does not end the test, and the caller gets the simulator either
// way. A test that needs to act between construction and Start builds its own.
std::unique_ptr<DeviceSimulator> Started(SimulatorOptions options) {
  auto simulator = std::make_unique<DeviceSimulator>(options);
  std::string error;
  EXPECT_TRUE(simulator->Start(&error)) << error;
  return simulator;
}

TEST(MakeDevicesTest, GivesDistinctUsableSettingsAtTheNamespaceAddresses) {
  constexpr std::size_t kCount = 600;  // past the first two /24 blocks
  const auto devices = MakeDevices(kCount, kFirstDeviceAddress);
  ASSERT_EQ(devices.size(), kCount);
  std::set<std::string> serials, macs;
  std::set<std::uint32_t> dhcpModes;
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto& device = devices[i];
    SCOPED_TRACE("device " + std::to_string(i));
    EXPECT_EQ(device.address, Ip(198, 18, 1 + i / 254, 1 + i % 254));
    EXPECT_TRUE(ValidateCellText(kColumnSerialNumber, device.settings.serialNumber));
    EXPECT_TRUE(ValidateCellText(kColumnDhcp, std::to_string(device.settings.dhcpMode)));
    EXPECT_TRUE(ValidateCellText(kColumnStaticIp, device.settings.staticIp));
    EXPECT_TRUE(ValidateCellText(kColumnMac, device.settings.macAddress));
    serials.insert(device.settings.serialNumber);
    macs.insert(device.settings.macAddress);
    dhcpModes.insert(device.settings.dhcpMode);
  }
  // A set drops repeats, so a full count proves that no two devices share a serial number or a
  // MAC.
  EXPECT_EQ(serials.size(), kCount);
  EXPECT_EQ(macs.size(), kCount);
  EXPECT_EQ(dhcpModes, (std::set<std::uint32_t>{0, 1}));

  // The same arguments must give the same devices again, or settings could not be compared from
  // one run to the next.
  const auto again = MakeDevices(kCount, kFirstDeviceAddress);
  EXPECT_TRUE(std::equal(devices.begin(), devices.end(), again.begin(), [](auto& a, auto& b) {
    return a.settings == b.settings && a.address == b.address;
  }));
  for (const auto& device : MakeDevices(3, std::nullopt)) EXPECT_EQ(device.address, 0u);
}

TEST(MakeDevicesTest, NumbersTheDevicesOfSeveralLansApart) {
  // One simulator per LAN, each numbering its devices on from the last LAN's.
  constexpr std::size_t kPerLan = 300;  // numbers past 255, where the MAC's next byte starts
  const std::uint32_t firstAddresses[] = {Ip(198, 18, 1, 1), Ip(198, 18, 65, 1), Ip(198, 19, 1, 1)};
  std::set<std::string> serials, macs;
  // The third argument is the number of the LAN's first device: 1, 301 and 601. The ranges meet
  // without overlapping, so the sets must reach 900 entries.
  for (std::size_t lan = 0; lan < std::size(firstAddresses); ++lan) {
    const auto devices =
        MakeDevices(kPerLan, firstAddresses[lan], static_cast<std::uint32_t>(1 + lan * kPerLan));
    ASSERT_EQ(devices.size(), kPerLan);
    EXPECT_EQ(devices.front().address, firstAddresses[lan]);
    for (const auto& device : devices) {
      serials.insert(device.settings.serialNumber);
      macs.insert(device.settings.macAddress);
    }
  }
  EXPECT_EQ(serials.size(), 3 * kPerLan);
  EXPECT_EQ(macs.size(), 3 * kPerLan);

  // The serial number shows the number in decimal, padded to six digits, and the MAC holds it in
  // hexadecimal in its low bytes: 301 is 0x012D, hence "01:2D" at the end.
  const struct {
    std::uint32_t number;
    const char* serial;
    const char* mac;
  } kNumbered[] = {
      {1, "BM000001", "02:00:00:00:00:01"},
      {301, "BM000301", "02:00:00:00:01:2D"},
      {999999, "BM999999", "02:00:00:0F:42:3F"},  // the last the simulator offers
  };
  for (const auto& numbered : kNumbered) {
    // Must be a copy, not a reference: the vector it comes from is gone at the end of this
    // statement.
    const auto settings = MakeDevices(1, std::nullopt, numbered.number).front().settings;
    EXPECT_EQ(settings.serialNumber, numbered.serial);
    EXPECT_EQ(settings.macAddress, numbered.mac);
  }
}

struct DiscoveryCase {
  const char* name;
  bool ownAddresses;  // else the devices share the simulator's address
  std::uint32_t destination;
  // Indices into the simulator's device list. An empty list means that nobody may answer.
  std::vector<std::size_t> answering;
  std::uint32_t sharedSource = 0;  // where devices without an address of their own answer from
};

const std::vector<std::size_t> kEveryDevice{0, 1, 2, 3, 4, 5, 6, 7};

// GoogleTest finds this by the argument's type and prints the name on a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DiscoveryCase& test, std::ostream* out) { *out << test.name; }

class DiscoveryTest : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryTest, TheAddressedDevicesAnswerFromTheirAddresses) {
  const DiscoveryCase& test = GetParam();
  const auto simulator = Started(OptionsFor(test.ownAddresses));
  const auto devices = simulator->Devices();
  ToolSocket tool;

  const auto replies = tool.Ask(Request(CMD_DISCOVER), test.destination);

  std::vector<ExpectedReply> expected;
  for (const std::size_t i : test.answering) {
    const std::uint32_t source = test.ownAddresses ? devices[i].address : test.sharedSource;
    expected.emplace_back(source, DiscoveryReplyOf(devices[i].settings));
  }
  EXPECT_EQ(SortedSendersAndBytes(replies), Sorted(expected));
}

// The name function turns each case name into part of the test's name, so the names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Destinations, DiscoveryTest,
    testing::Values(DiscoveryCase{"Broadcast", true, kAllOnesAddress, kEveryDevice},
                    DiscoveryCase{"SubnetBroadcast", true, kSubnetBroadcast, kEveryDevice},
                    DiscoveryCase{"OneDevice", true, DeviceAddress(2), {2}},
                    DiscoveryCase{"AddressOfNoDevice", true, kToolAddress, {}},
                    DiscoveryCase{"SharedAddress", false, kLoopback, kEveryDevice, kLoopback},
                    DiscoveryCase{"BroadcastToSharedAddress", false, kAllOnesAddress, kEveryDevice,
                                  kToolAddress}),
    [](const auto& info) { return std::string(info.param.name); });

struct SetConfigCase {
  const char* name;
  bool ownAddresses;
  std::uint32_t destination;
  std::size_t macOf;  // the settings carry this device's MAC text
  // A plain function pointer, so the lambdas in the table may not capture anything.
  void (*edit)(DeviceRecord&);
  std::size_t length;  // bytes of the request sent
  // Empty when the request must meet with silence, which is not the same as a reply with result 0,
  // a refusal.
  std::optional<std::size_t> answering;
  std::uint32_t result = 0;  // 1: the answering device took the settings
};

constexpr std::size_t kFullLength = kHeaderSize + kDeviceRecordSize;
void Unchanged(DeviceRecord&) {}
void UnknownMac(DeviceRecord& settings) { settings.macAddress = "02:AA:BB:CC:DD:EE"; }

void PrintTo(const SetConfigCase& test, std::ostream* out) { *out << test.name; }

class SetConfigTest : public testing::TestWithParam<SetConfigCase> {};

TEST_P(SetConfigTest, TheAddressedDeviceTakesUsableSettingsOnly) {
  const SetConfigCase& test = GetParam();
  const auto simulator = Started(OptionsFor(test.ownAddresses));
  const auto before = simulator->Devices();
  ToolSocket tool;
  // Usable as they stand and unlike the device's own settings, so a case fails for its edit or its
  // length alone and a change that was taken shows in the device list.
  DeviceRecord settings{1, "10.1.2.3", "SN654321", before[test.macOf].settings.macAddress};
  test.edit(settings);
  Bytes request = SetConfigRequest(settings);
  // Cuts the encoded request, not the settings: kFullLength - 1 drops the last byte of the record
  // and leaves the header whole.
  request.resize(test.length);

  const auto replies = tool.Ask(request, test.destination);

  auto expectedDevices = before;
  std::vector<ExpectedReply> expectedReplies;
  if (test.answering) {
    const std::size_t device = *test.answering;
    const std::uint32_t source = test.ownAddresses ? before[device].address : test.destination;
    expectedReplies.emplace_back(source, SetConfigReply(test.result));
    if (test.result == 1) expectedDevices[device].settings = settings;
  }
  EXPECT_EQ(SortedSendersAndBytes(replies), expectedReplies);
  const auto after = simulator->Devices();
  ASSERT_EQ(after.size(), expectedDevices.size());
  // Goes through all the devices, so settings that reached a neighbour as well are noticed too.
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].settings, expectedDevices[i].settings) << "device " << i;
    EXPECT_EQ(after[i].address, expectedDevices[i].address) << "device " << i;
  }
}

// At an address of its own the device is found by that address, whatever MAC the settings carry.
// After a broadcast, or at a shared address, the MAC text picks the device, and a MAC that none of
// them has gets no reply. Bad settings for a device that was found get a reply with result 0.
INSTANTIATE_TEST_SUITE_P(
    Requests, SetConfigTest,
    testing::Values(
        SetConfigCase{"Usable", true, DeviceAddress(1), 1, Unchanged, kFullLength, 1, 1},
        // A device alone at its address takes a new MAC text too.
        SetConfigCase{"NewMac", true, DeviceAddress(1), 1, UnknownMac, kFullLength, 1, 1},
        SetConfigCase{"BroadcastFindsMac", true, kAllOnesAddress, 5, Unchanged, kFullLength, 5, 1},
        SetConfigCase{"SharedAddressFindsMac", false, kLoopback, 2, Unchanged, kFullLength, 2, 1},
        SetConfigCase{"SerialTooShort", true, DeviceAddress(1), 1,
                      [](DeviceRecord& s) { s.serialNumber = "SN65432"; }, kFullLength, 1},
        SetConfigCase{"SerialTooLong", true, DeviceAddress(1), 1,
                      [](DeviceRecord& s) { s.serialNumber = "SN6543210"; }, kFullLength, 1},
        SetConfigCase{"DhcpModeTwo", true, DeviceAddress(1), 1,
                      [](DeviceRecord& s) { s.dhcpMode = 2; }, kFullLength, 1},
        SetConfigCase{"StaticIpNotAnAddress", true, DeviceAddress(1), 1,
                      [](DeviceRecord& s) { s.staticIp = "300.1.2.3"; }, kFullLength, 1},
        SetConfigCase{"StaticIpEmpty", true, DeviceAddress(1), 1,
                      [](DeviceRecord& s) { s.staticIp.clear(); }, kFullLength, 1},
        SetConfigCase{"MacWithDashes", true, DeviceAddress(1), 1,
                      [](DeviceRecord& s) { s.macAddress = "02-AA-BB-CC-DD-EE"; }, kFullLength, 1},
        SetConfigCase{"BroadcastRefused", true, kAllOnesAddress, 3,
                      [](DeviceRecord& s) { s.dhcpMode = 7; }, kFullLength, 3},
        SetConfigCase{"ShortDatagram", true, DeviceAddress(1), 1, Unchanged, kFullLength - 1, 1},
        SetConfigCase{"BroadcastUnknownMac", true, kAllOnesAddress, 0, UnknownMac, kFullLength,
                      std::nullopt},
        SetConfigCase{"SharedAddressUnknownMac", false, kLoopback, 0, UnknownMac, kFullLength,
                      std::nullopt},
        SetConfigCase{"AddressOfNoDevice", true, kToolAddress, 0, Unchanged, kFullLength,
                      std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RebootCase {
  const char* name;
  std::uint32_t destination;
  // Must be in ascending order for the set_difference in the test and must not be empty, as the
  // test takes its first entry.
  std::vector<std::size_t> rebooted;
};

void PrintTo(const RebootCase& test, std::ostream* out) { *out << test.name; }

class RebootTest : public testing::TestWithParam<RebootCase> {};

TEST_P(RebootTest, RebootedDevicesAnswerThenStaySilent) {
  const RebootCase& test = GetParam();
  auto options = OptionsFor(true);
  options.rebootSilence = 2000ms;  // long enough for the checks below to fall inside it
  const auto simulator = Started(options);
  const auto devices = simulator->Devices();
  ToolSocket tool;
  // Serves for both commands, as a device answers a reboot request with its discovery reply before
  // it goes silent.
  const auto repliesOf = [&](const std::vector<std::size_t>& answering) {
    std::vector<ExpectedReply> replies;
    for (const std::size_t i : answering) {
      replies.emplace_back(devices[i].address, DiscoveryReplyOf(devices[i].settings));
    }
    return Sorted(replies);
  };
  std::vector<std::size_t> awake;
  std::set_difference(kEveryDevice.begin(), kEveryDevice.end(), test.rebooted.begin(),
                      test.rebooted.end(), std::back_inserter(awake));

  // Taken before sending, so the silence cannot have begun earlier. Whatever is checked within
  // 2000 ms of this moment falls inside it.
  const auto rebootSent = Clock::now();
  EXPECT_EQ(SortedSendersAndBytes(tool.Ask(Request(CMD_REBOOT), test.destination)),
            repliesOf(test.rebooted));

  EXPECT_EQ(SortedSendersAndBytes(tool.Ask(Request(CMD_DISCOVER), kAllOnesAddress)),
            repliesOf(awake));
  // A sleeping device ignores a second reboot, which must not prolong its silence either. This one
  // is sent at least 600 ms after the first, so a fresh silence would last past 2600 ms and the
  // discovery at 2100 ms would find the device missing.
  EXPECT_THAT(tool.Ask(Request(CMD_REBOOT), test.destination), testing::IsEmpty());
  const auto& sleeper = devices[test.rebooted.front()];
  EXPECT_THAT(tool.Ask(SetConfigRequest(sleeper.settings), sleeper.address), testing::IsEmpty());
  // The four calls above wait 300 ms each at the least, 1200 ms in all. On a slow machine they
  // could outlast the silence, and this tells that apart from a device that woke too early.
  ASSERT_LT(Clock::now() - rebootSent, options.rebootSilence) << "too slow to check the silence";

  std::this_thread::sleep_until(rebootSent + options.rebootSilence + 100ms);
  EXPECT_EQ(SortedSendersAndBytes(tool.Ask(Request(CMD_DISCOVER), kAllOnesAddress)),
            repliesOf(kEveryDevice));
}

INSTANTIATE_TEST_SUITE_P(Destinations, RebootTest,
                         testing::Values(RebootCase{"OneDevice", DeviceAddress(1), {1}},
                                         RebootCase{"Broadcast", kAllOnesAddress, kEveryDevice}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JitterTest, SpreadsRepliesButDeliversEveryOne) {
  auto options = OptionsFor(true);
  options.jitter = 400ms;
  options.seed = 7;
  const auto simulator = Started(options);
  const auto devices = simulator->Devices();
  ToolSocket tool;

  tool.Send(Request(CMD_DISCOVER), kAllOnesAddress);
  // Two replies may lie up to 400 ms apart, so the quiet period must be longer than the jitter or
  // Collect would stop before the last one.
  const auto replies = tool.Collect(options.jitter + 300ms);

  std::vector<ExpectedReply> expected;
  for (const auto& device : devices) {
    expected.emplace_back(device.address, DiscoveryReplyOf(device.settings));
  }
  EXPECT_EQ(SortedSendersAndBytes(replies), Sorted(expected));
  // Must end the test here, as front and back of an empty vector are undefined. The replies
  // themselves are still in order of arrival, since the sorting worked on copies.
  ASSERT_FALSE(replies.empty());
  // Eight delays drawn from 0..400 ms practically never fall within 40 ms.
  EXPECT_GE(replies.back().arrival - replies.front().arrival, 40ms);
}

TEST(RequestsTest, RecordsAndLogsEveryDatagramAndAnswersOnlyRequests) {
  const auto options = OptionsFor(true);
  DeviceSimulator simulator(options);
  std::ostringstream log;
  // Set before Start, so that the very first datagram is logged. This is why the test does not use
  // Started.
  simulator.SetLog(&log);
  std::string error;
  ASSERT_TRUE(simulator.Start(&error)) << error;
  const auto devices = simulator.Devices();
  ToolSocket tool(kToolAddress);

  Bytes foreignMagic = Request(CMD_DISCOVER);
  // The magic goes out with its low byte first, as 21 33 12 34. Flipping the first byte turns 0x21
  // into 0xDE, which the log shows as 0x341233DE.
  foreignMagic[0] ^= 0xFF;
  const struct {
    Bytes bytes;
    std::uint32_t to;
    const char* logged;
  } sent[] = {
      {foreignMagic, DeviceAddress(0), "foreign magic 0x341233DE"},
      {Request(0x42), kAllOnesAddress, "command 0x00000042"},
      {{0x21, 0x33, 0x12, 0x34, 0x11}, DeviceAddress(0), "short datagram"},
      {DiscoveryReplyOf(devices[3].settings), kAllOnesAddress, "DISCOVER_REPLY"},
      {Request(CMD_DISCOVER), DeviceAddress(0), "DISCOVER"},
  };
  for (const auto& datagram : sent) tool.Send(datagram.bytes, datagram.to);

  // Of the five datagrams only the last is a request the devices know, and it goes to device 0
  // alone. The reply sent in by broadcast must not set off further replies.
  EXPECT_EQ(
      SortedSendersAndBytes(tool.Collect()),
      (std::vector<ExpectedReply>{{DeviceAddress(0), DiscoveryReplyOf(devices[0].settings)}}));
  // Stopped before the records and the log are read, so both are final.
  simulator.Stop();
  const auto requests = simulator.Requests();
  // A broadcast is recorded once, not once for each device it reaches: five sent, five recorded.
  ASSERT_EQ(requests.size(), std::size(sent));
  std::istringstream lines(log.str());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE("datagram " + std::to_string(i));
    EXPECT_EQ(requests[i].bytes, sent[i].bytes);
    EXPECT_EQ(requests[i].from, (Ipv4Endpoint{kToolAddress, kToolPort}));
    EXPECT_EQ(requests[i].to, sent[i].to);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_THAT(line, HasSubstr(sent[i].logged));
    EXPECT_THAT(line, HasSubstr("from 198.18.0.1:8011 to " + FormatIpv4(sent[i].to)));
  }
}

TEST(StartTest, ReportsWhyItCannotListen) {
  // Holds port 8010 on all addresses, so the simulator cannot bind it and has to name the port in
  // its error.
  UdpSocket occupant;
  ASSERT_TRUE(occupant.Open());
  ASSERT_TRUE(occupant.Bind({0, kDevicePort}));
  DeviceSimulator simulator(OptionsFor(true));
  std::string error;
  EXPECT_FALSE(simulator.Start(&error));
  EXPECT_THAT(error, HasSubstr("8010"));

  // A failed Start must leave the simulator fit for another try once the port is free. Starting it
  // while it runs is refused with an error of its own.
  occupant.Close();
  EXPECT_TRUE(simulator.Start(&error)) << error;
  EXPECT_FALSE(simulator.Start(&error));
  EXPECT_THAT(error, HasSubstr("already running"));
}

}  // namespace
}  // namespace brindlemoor::sim
