// The command-line tool as its users run it: the real binary against
// simulated devices, in a network of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "device_node.h"
#include "exchange/udp_socket.h"
#include "process_runner.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "res/version.h"
#include "sim/device_simulator.h"
#include "temp_dir.h"
#include "tests/running_simulator.h"
#include "text/cp936_text.h"

namespace brindlemoor {
namespace {

using sim::SimulatedDevice;
using tests::ProcessResult;

constexpr std::uint32_t kFirstDeviceAddress = 0xC6120101;  // 198.18.1.1
constexpr char kFirstDeviceText[] = "198.18.1.1";
// On the namespace's network, but nobody's: requests to it go unanswered.
constexpr char kNobody[] = "198.18.0.99";
// "设备一二" in code page 936.
constexpr char kCjkSerialCp936[] = "\xC9\xE8\xB1\xB8\xD2\xBB\xB6\xFE";

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t found; (found = text.find(end, start)) != std::string::npos;
       start = found + end.size()) {
    lines.push_back(text.substr(start, found - start));
  }
  EXPECT_EQ(start, text.size()) << "the last line is not ended";
  return lines;
}

void AppendU32LE(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A text field of the settings record: the text, then zeros up to its width.
void AppendField(std::vector<std::uint8_t>& bytes, std::string_view text, std::size_t width) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.resize(bytes.size() + width - text.size(), 0);
}

// Bytes as lowercase hex, two digits each.
std::string Hex(std::string_view bytes) {
  std::string hex;
  for (const char c : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  return hex;
}

std::size_t SetRequestCount(const std::vector<sim::ReceivedRequest>& requests) {
  return static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [](const sim::ReceivedRequest& request) {
        return IsPacketOf(request.bytes, CMD_SET_CONFIG);
      }));
}

// A `set` command line that sends acceptable values, but for one.
std::vector<std::string> SetCommand(const std::string& option = "", const std::string& value = "") {
  std::vector<std::string> arguments{
      "set", "--target",    kFirstDeviceText, "--sn",  "AB12CD34",         "--dhcp",
      "0",   "--static-ip", "192.168.1.10",   "--mac", "00:11:22:33:44:55"};
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  if (at != arguments.end()) *(at + 1) = value;
  return arguments;
}

// The same, naming the device by the MAC it has now.
std::vector<std::string> SetByDeviceCommand(const std::string& mac) {
  auto arguments = SetCommand();
  arguments[1] = "--device";
  arguments[2] = mac;
  return arguments;
}

// Whether a SIGINT sent to `pid` still waits to be delivered.
bool SigintPending(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
    if (mask & (1ull << (SIGINT - 1))) return true;
  }
  return false;
}

class CliTest : public ::testing::Test {
 protected:
  // In place of the devices started before, if any.
  void StartDevices(const std::vector<SimulatedDevice>& devices, sim::FaultOptions faults = {},
                    std::chrono::milliseconds jitter = {}) {
    devices_ = devices;
    sim::SimulatorOptions options;
    options.firstAddress = kFirstDeviceAddress;
    options.faults = std::move(faults);
    options.jitter = jitter;
    simulator_.reset();
    simulator_ = std::make_unique<RunningSimulator>(options, devices);
  }

  void StartDevices(std::size_t count) {
    StartDevices(sim::MakeDevices(count, kFirstDeviceAddress));
  }

  static ProcessResult RunCli(std::vector<std::string> arguments,
                              const std::optional<std::string>& stdoutFile = std::nullopt) {
    return tests::RunCli(std::move(arguments), stdoutFile);
  }
  static ProcessResult RunCliAsWritten(std::vector<std::string> arguments,
                                       const std::optional<std::string>& stdoutFile) {
    return tests::RunCliAsWritten(std::move(arguments), stdoutFile);
  }

  // Runs the tool and, once `due` holds, sends it SIGINT `times` times in a
  // row; `atInterrupt` is called just before, to note what the devices got.
  // The tool waits the protocol's second, so that the signal comes while
  // the exchange it is meant for still waits, however busy the machine.
  ProcessResult RunCliInterrupted(std::vector<std::string> arguments,
                                  const std::function<bool()>& due, int times = 1,
                                  const std::function<void()>& atInterrupt = {}) {
    std::atomic<int> pid{0};
    std::atomic<bool> ended{false};
    std::thread interrupter([&] {
      while (pid == 0 || !due()) {
        if (ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (atInterrupt) atInterrupt();
      for (int i = 0; i < times; ++i) {
        // Two signals pending at once would be one.
        while (i > 0 && SigintPending(pid)) std::this_thread::yield();
        kill(pid, SIGINT);
      }
    });
    ProcessResult result =
        tests::RunCliWithProtocolSilence(std::move(arguments), [&](int started) { pid = started; });
    ended = true;
    interrupter.join();
    return result;
  }

  std::vector<sim::ReceivedRequest> Requests() const { return (*simulator_)->Requests(); }

  // Both set and reboot refuse `target` as a usage error, saying so on stderr
  // as `checkComplaint` expects, and print nothing else.
  static void ExpectTargetRefused(const std::string& target,
                                  const std::function<void(const std::string&)>& checkComplaint) {
    for (const auto& arguments :
         {SetCommand("--target", target), std::vector<std::string>{"reboot", "--target", target}}) {
      SCOPED_TRACE(::testing::PrintToString(arguments));
      const ProcessResult result = RunCli(arguments);
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.out, "");
      checkComplaint(result.err);
    }
  }

  // The cells a scan shows for a device, in UTF-8, keyed by JSON names.
  static std::map<std::string, std::string> ExpectedFields(const SimulatedDevice& device) {
    return {{"sn", Cp936ToUtf8(device.settings.serialNumber)},
            {"sn_hex", Hex(device.settings.serialNumber)},
            {"dhcp", std::to_string(device.settings.dhcpMode)},
            {"static_ip", Cp936ToUtf8(device.settings.staticIp)},
            {"static_ip_hex", Hex(device.settings.staticIp)},
            {"mac", Cp936ToUtf8(device.settings.macAddress)},
            {"mac_hex", Hex(device.settings.macAddress)},
            {"live_ip", FormatIpv4(device.address)}};
  }

  // Checks that the JSON a scan printed lists exactly the started devices,
  // found through `range`, if any.
  void ExpectJsonListsTheDevices(const std::string& json,
                                 std::optional<std::string> range = std::nullopt) const {
    const auto rows = nlohmann::ordered_json::parse(json);
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), devices_.size());
    // By live address: each device answers from one of its own.
    std::map<std::string, std::map<std::string, std::string>> listed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::vector<std::string> keys;
      std::map<std::string, std::string> fields;
      for (const auto& [key, value] : rows[i].items()) {
        keys.push_back(key);
        if (key == "adapter" || key == "range" || key == "conflicts") continue;
        ASSERT_TRUE(value.is_string()) << key;
        fields[key] = value.get<std::string>();
      }
      EXPECT_EQ(keys, (std::vector<std::string>{"seq", "sn", "sn_hex", "dhcp", "static_ip",
                                                "static_ip_hex", "mac", "mac_hex", "live_ip",
                                                "adapter", "range", "conflicts"}));
      // Every device answered through the namespace's one adapter.
      EXPECT_EQ(rows[i]["adapter"],
                nlohmann::ordered_json({{"name", "v0"}, {"address", "198.18.0.1/16"}}));
      EXPECT_EQ(rows[i]["range"],
                range ? nlohmann::ordered_json(*range) : nlohmann::ordered_json());
      EXPECT_EQ(fields["seq"], std::to_string(i + 1));
      fields.erase("seq");
      listed[fields["live_ip"]] = fields;
    }
    std::map<std::string, std::map<std::string, std::string>> expected;
    for (const SimulatedDevice& device : devices_) {
      const auto fields = ExpectedFields(device);
      expected[fields.at("live_ip")] = fields;
    }
    EXPECT_EQ(listed, expected);
  }

  std::vector<SimulatedDevice> devices_;
  std::unique_ptr<RunningSimulator> simulator_;
};

// Devices whose serial numbers need decoding: one in Chinese, one with bytes
// code page 936 does not define.
std::vector<SimulatedDevice> DevicesWithNonAsciiSerials() {
  auto devices = sim::MakeDevices(3, kFirstDeviceAddress);
  devices[0].settings.serialNumber = kCjkSerialCp936;
  devices[1].settings.serialNumber =
      "\xFF\xFF"
      "ABCDEF";
  return devices;
}

TEST_F(CliTest, ScanJsonListsEveryDeviceDecoded) {
  StartDevices(DevicesWithNonAsciiSerials());
  const ProcessResult result = RunCli({"scan", "--format", "json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ExpectJsonListsTheDevices(result.out);
  EXPECT_EQ(result.err, messages::DevicesFound(3) + "\n");
  // Decoding is checked by value too, not only against the same decoder.
  EXPECT_NE(result.out.find("\"设备一二\""), std::string::npos);
  EXPECT_NE(result.out.find("\"\xEF\xBF\xBD\xEF\xBF\xBD"
                            "ABCDEF\""),
            std::string::npos);
}

TEST_F(CliTest, ScanCsvListsEveryDevice) {
  StartDevices(3);
  const ProcessResult result = RunCli({"scan", "--format", "csv"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto lines = Lines(result.out, "\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE");
  std::vector<std::string> rows(lines.begin() + 1, lines.end());
  std::vector<std::string> expected;
  for (const SimulatedDevice& device : devices_) {
    const auto& s = device.settings;
    expected.push_back(std::to_string(s.dhcpMode) + "," + s.staticIp + "," + s.macAddress + "," +
                       FormatIpv4(device.address) + ",v0,198.18.0.1/16,");
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string prefix = std::to_string(i + 1) + ",";
    ASSERT_EQ(rows[i].rfind(prefix, 0), 0u) << rows[i];
    // Drop SEQ and SN, so that the rows compare whatever order they came in.
    rows[i] = rows[i].substr(rows[i].find(',', prefix.size()) + 1);
  }
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(result.err, messages::DevicesFound(3) + "\n");
}

TEST_F(CliTest, ScanTextAlignsRowsUnderTheHeadings) {
  StartDevices(DevicesWithNonAsciiSerials());
  const ProcessResult result = RunCli({"scan"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, messages::DevicesFound(3) + "\n");
  auto lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u);
  const std::size_t liveColumn = lines[0].find("LIVE IP");
  ASSERT_NE(liveColumn, std::string::npos);
  EXPECT_EQ(lines[0].rfind("SEQ  SN", 0), 0u) << lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // Wide characters take two columns each, replacement characters one.
    for (const auto& [shown, columns] :
         {std::pair<std::string, std::string>{"设备一二", "########"}, {"\xEF\xBF\xBD", "#"}}) {
      for (std::size_t at; (at = line.find(shown)) != std::string::npos;)
        line.replace(at, shown.size(), columns);
    }
    const std::string live = line.substr(liveColumn);
    const bool knownDevice =
        std::any_of(devices_.begin(), devices_.end(),
                    [&](const SimulatedDevice& d) { return FormatIpv4(d.address) == live; });
    EXPECT_TRUE(knownDevice) << lines[i];
    EXPECT_EQ(line[liveColumn - 1], ' ') << lines[i];
  }
}

// After the count, stderr says how many values several rows share, in all
// and of each kind, when any; stdout lists the devices as ever, also two
// that answer with one MAC. Devices 1 and 3 take their addresses by DHCP.
TEST_F(CliTest, ScanCountsTheConflictsAfterTheDevices) {
  struct Copy {
    std::size_t to;
    std::size_t from;
    std::string DeviceRecord::*field;
  };
  struct Case {
    const char* name;
    std::vector<Copy> copies;
    std::string conflicts;  // the line, if any
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"a serial number", {{3, 0, &DeviceRecord::serialNumber}}, "1 conflict (SN 1)"},
      {"a serial number and a static address",
       {{3, 0, &DeviceRecord::serialNumber}, {2, 0, &DeviceRecord::staticIp}},
       "2 conflicts (SN 1, STATIC IP 1)"},
      {"a static address under DHCP", {{3, 1, &DeviceRecord::staticIp}}, ""},
      {"a MAC, twice",
       {{2, 0, &DeviceRecord::macAddress}, {3, 1, &DeviceRecord::macAddress}},
       "2 conflicts (MAC 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto devices = sim::MakeDevices(4, kFirstDeviceAddress);
    ASSERT_EQ(devices[1].settings.dhcpMode, 1u);
    ASSERT_EQ(devices[3].settings.dhcpMode, 1u);
    for (const Copy& copy : c.copies)
      devices[copy.to].settings.*copy.field = devices[copy.from].settings.*copy.field;
    StartDevices(devices);
    const ProcessResult result = RunCli({"scan", "--format", "json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectJsonListsTheDevices(result.out);
    std::vector<std::string> err{messages::DevicesFound(4)};
    if (!c.conflicts.empty()) err.push_back(c.conflicts);
    EXPECT_EQ(Lines(result.err), err);
  }
}

TEST_F(CliTest, ScanWithoutDevicesListsNone) {
  const ProcessResult result = RunCli({"scan", "--format", "json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "[]\n");
  EXPECT_EQ(result.err, messages::DevicesFound(0) + "\n");
}

// The namespace has one adapter a scan uses, v0; it can be chosen by name or
// address, and a name that is none is refused before anything is sent.
TEST_F(CliTest, AdaptersAreListedAndChosenByNameOrAddress) {
  StartDevices(3);
  const ProcessResult listed = RunCli({"adapters"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  const auto lines = Lines(listed.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("NAME", 0), 0u) << lines[0];
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.rfind("v0 ", 0) == 0 &&
                                   line.find(" 198.18.0.1/16  198.18.255.255  up     yes") !=
                                       std::string::npos;
                          }),
            1)
      << listed.out;

  for (const std::string chosen : {"v0", "198.18.0.1"}) {
    const ProcessResult result = RunCli({"scan", "--format", "json", "--adapter", chosen});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectJsonListsTheDevices(result.out);
  }
  const std::size_t sent = Requests().size();
  const ProcessResult refused = RunCli({"scan", "--adapter", "v0", "--adapter", "nosuch0"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, std::string(messages::kFormatError) +
                             " (--adapter: no adapter is named nosuch0 or has that address; "
                             "brindlemoor-cli adapters lists them)\n");
  EXPECT_EQ(Requests().size(), sent);
}

// A range is asked address by address, here without the broadcast, and its
// rows name it; a range that cannot be asked is refused, naming why, before
// anything is sent.
TEST_F(CliTest, ScanAsksEveryAddressOfARange) {
  StartDevices(3);
  const ProcessResult result =
      RunCli({"scan", "--format", "json", "--no-broadcast", "--range", "198.18.1.1-198.18.1.4"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ExpectJsonListsTheDevices(result.out, "198.18.1.1-198.18.1.4");
  std::multiset<std::string> asked;
  for (const auto& request : Requests()) asked.insert(FormatIpv4(request.to));
  // The simulator hears 198.18.1.4 too, an address of the namespace where no
  // device answers.
  EXPECT_EQ(asked,
            (std::multiset<std::string>{"198.18.1.1", "198.18.1.1", "198.18.1.2", "198.18.1.2",
                                        "198.18.1.3", "198.18.1.3", "198.18.1.4", "198.18.1.4"}));

  const std::string refused = std::string(messages::kFormatError) + " (--range: ";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--range", "10.77"},
       refused + "10.77 is not an address range (ADDRESS, FIRST-LAST or ADDRESS/PREFIX in dotted "
                 "decimal, like 10.77.0.5, 10.80.1.5-10.80.1.40 or 10.77.0.0/24))\n"},
      {{"--range", "10.0.0.0/15"},
       refused + "10.0.0.0/15 holds 131070 addresses, more than the 65536 of a /16; --force asks "
                 "every address all the same)\n"},
      {{"--range", "198.18.255.0-198.18.255.255"},
       refused + "198.18.255.0-198.18.255.255 holds 198.18.255.255, the broadcast address of a "
                 "network of this computer, which no single device answers at)\n"},
      {{"--range", "10.77.0.0/24", "--range", "239.0.0.1"},
       refused + "239.0.0.1 holds 239.0.0.1, a multicast address (224.0.0.0/4), which no single "
                 "device answers at)\n"},
  };
  const std::size_t sent = Requests().size();
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"scan"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  const ProcessResult alone = RunCli({"scan", "--no-broadcast"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_NE(alone.err.find("--no-broadcast requires --range"), std::string::npos) << alone.err;
  EXPECT_EQ(Requests().size(), sent);
}

// Each pass ends once the network has been silent for the protocol's second
// after the request or the last reply; the tests shorten it (--silence-ms)
// and the tool then waits that long instead. --timing tells on stderr how
// long each pass took.
TEST_F(CliTest, ScanTimingTellsEachPassAndItsSilence) {
  struct Case {
    std::size_t devices;
    bool protocolSilence;
    double silence;  // seconds
  };
  // Without devices first: once started, they answer the rest.
  const Case cases[] = {{0, true, 1.0}, {0, false, 0.2}, {3, true, 1.0}, {3, false, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.devices << " devices, " << c.silence << " s");
    if (c.devices > 0) StartDevices(c.devices);
    const std::vector<std::string> arguments{"scan", "--format", "json", "--timing"};
    const ProcessResult result =
        c.protocolSilence ? tests::RunCliWithProtocolSilence(arguments) : RunCli(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const auto lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 3u) << result.err;
    for (int pass = 1; pass <= 2; ++pass) {
      const std::string& line = lines[pass - 1];
      const std::string number = "([0-9]+\\.[0-9]{6})";
      const std::string lead = "pass " + std::to_string(pass) + ": " + number + " s, ";
      std::smatch match;
      if (c.devices == 0) {
        ASSERT_TRUE(std::regex_match(line, match, std::regex(lead + "no reply"))) << line;
        EXPECT_GE(std::stod(match[1]), c.silence) << line;
      } else {
        ASSERT_TRUE(
            std::regex_match(line, match, std::regex(lead + "last reply at " + number + " s")))
            << line;
        EXPECT_GE(std::stod(match[1]), std::stod(match[2]) + c.silence) << line;
      }
    }
    EXPECT_EQ(lines[2], messages::DevicesFound(static_cast<unsigned>(c.devices)));
  }
}

// Set and reboot wait the protocol's second for an answer that never comes.
TEST_F(CliTest, CommandsNobodyAnswersWaitTheProtocolsSecond) {
  const std::vector<std::string> cases[] = {SetCommand("--target", kNobody),
                                            {"reboot", "--target", kNobody}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result = tests::RunCliWithProtocolSilence(arguments);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, std::string(messages::kFail) + "\n");
  }
}

// The tests' silence is no option for users: not in the help, and only
// between 50 ms and the protocol's second.
TEST_F(CliTest, SilenceOptionIsHiddenAndKeptInItsRange) {
  StartDevices(1);
  const ProcessResult help = tests::RunCliWithProtocolSilence({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, testing::Not(testing::HasSubstr("silence")));
  for (const std::string value : {"49", "1001", "0", "-1", "x"}) {
    SCOPED_TRACE(value);
    const ProcessResult result = tests::RunCliWithProtocolSilence({"--silence-ms", value, "scan"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "--silence-ms: must be 50 to 1000 (milliseconds), not " + value +
                              "\nRun with --help for more information.\n");
  }
  EXPECT_TRUE(Requests().empty());
  for (const std::string value : {"50", "1000"}) {
    const ProcessResult result =
        tests::RunCliWithProtocolSilence({"adapters", "--silence-ms", value});
    EXPECT_EQ(result.exitCode, 0) << value << ": " << result.err;
  }
}

TEST_F(CliTest, ScanReportsABusyPortOnceAndListsNothing) {
  StartDevices(1);
  UdpSocket blocker;  // another program on the tool's port
  ASSERT_TRUE(blocker.Open() && blocker.Bind({0, 8011})) << LastSocketError();

  const ProcessResult result = RunCli({"scan", "--format", "json"});
  blocker.Close();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "") << "nothing was scanned, so there is no list";
  const auto lines = Lines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  // The system's words for the reason; on Windows, whose words depend on its
  // version and language, with the error's number after them. (Wine has no
  // words for Winsock's errors: there a stand-in comes before the number.)
  const std::string adapter = " through v0 (198.18.0.1/16)";
  if (tests::RunsWindowsBuild()) {
    EXPECT_THAT(lines[0],
                testing::MatchesRegex("Cannot listen on UDP port 8011: [^ ].* "
                                      "\\(10048\\) through v0 \\(198\\.18\\.0\\.1/16\\)"));
  } else {
    EXPECT_EQ(lines[0], "Cannot listen on UDP port 8011: Address already in use" + adapter);
  }
  EXPECT_TRUE(Requests().empty());
}

// Written to a file, the forms are laid out as the system's programs read
// them: on Windows, CSV after a UTF-8 byte order mark (else Excel reads it in
// the ANSI code page) and every line, stderr's too, ending in CR LF; on Linux
// no mark, and LF but for CSV's own CR LF.
TEST_F(CliTest, ScanWritesTextAsTheSystemsProgramsReadIt) {
  StartDevices(DevicesWithNonAsciiSerials());
  const bool windows = tests::RunsWindowsBuild();
  const std::string lineEnd = windows ? "\r\n" : "\n";
  struct Case {
    const char* format;
    std::string lead;
    std::string lineEnd;
    std::string firstLine;
  };
  const Case cases[] = {
      {"csv", windows ? "\xEF\xBB\xBF" : "", "\r\n",
       "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP,ADAPTER,ADAPTER IP,RANGE"},
      {"text", "", lineEnd, "SEQ  SN"},
      {"json", "", lineEnd, "["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    tests::TempDir dir;
    const std::string path = tests::Utf8(dir.Write("devices", ""));
    const ProcessResult result = RunCliAsWritten({"scan", "--format", c.format}, path);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, messages::DevicesFound(3) + lineEnd);
    const std::string file = tests::ReadAll(path);
    ASSERT_EQ(file.substr(0, c.lead.size() + c.firstLine.size()), c.lead + c.firstLine);
    // Every line ends so: none holds another CR or LF.
    const auto lines = Lines(file.substr(c.lead.size()), c.lineEnd);
    EXPECT_GE(lines.size(), 4u);
    for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  }
}

TEST_F(CliTest, ScanJsonListsTwoHundredDevicesAtTheirOwnAddresses) {
  StartDevices(200);
  const ProcessResult result = RunCli({"scan", "--format", "json"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ExpectJsonListsTheDevices(result.out);
  EXPECT_EQ(result.err, messages::DevicesFound(200) + "\n");
}

TEST_F(CliTest, SetSendsTheTypedSettingsToTheTarget) {
  StartDevices(1);
  const ProcessResult result =
      RunCli({"set", "--target", kFirstDeviceText, "--sn", "设备一二", "--dhcp", "1", "--static-ip",
              "198.18.1.50", "--mac", "00:1A:2B:3C:4D:5E"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string(messages::kSuccess) + "\n");
  EXPECT_EQ(result.err, "");

  std::vector<std::uint8_t> expected;
  AppendU32LE(expected, 0x34123321);  // magic
  AppendU32LE(expected, 0x13);        // set configuration
  AppendU32LE(expected, 1);           // DHCP
  AppendField(expected, "198.18.1.50", 16);
  AppendField(expected, kCjkSerialCp936, 12);
  AppendField(expected, "00:1A:2B:3C:4D:5E", 20);
  ASSERT_EQ(expected.size(), 60u);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, expected);
  EXPECT_EQ(requests[0].to, kFirstDeviceAddress);
  EXPECT_EQ(requests[0].from.port, 8011);
}

TEST_F(CliTest, RefusedValuesSendNothing) {
  StartDevices(1);
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const Case cases[] = {
      {SetCommand("--sn", "AB12CD3"), "(--sn: "},
      {SetCommand("--sn", "设备一二三"), "(--sn: "},
      {SetCommand("--sn", "ABCDEFG\xF0\x9F\x98\x80"), "(--sn: "},
      {SetCommand("--dhcp", "2"), "(--dhcp: "},
      {SetCommand("--static-ip", "192.168.1.256"), "(--static-ip: "},
      {SetCommand("--mac", "00:11:22:33:44"), "(--mac: "},
      {SetCommand("--target", "198.18.1.1\xF0\x9F\x98\x80"), "(--target: "},
      // Accepted by the address rules, but longer than its field on the wire.
      {SetCommand("--static-ip", "00000000000010.1"), "(STATIC IP is 16 bytes long"},
      {{"reboot", "--target", kFirstDeviceText, "--mac", "00:11:22:33:44:5G"}, "(--mac: "},
      {{"reboot", "--target", "\xC0\xAF"}, "(--target: "},
      {SetCommand("--sn", ""), "(--sn: must be 8 bytes in code page 936, not 0)"},
      {SetCommand("--dhcp", ""), "(--dhcp: must be 0 or 1)"},
      {SetCommand("--dhcp", "01"), "(--dhcp: must be 0 or 1)"},
      {SetCommand("--dhcp", " 1"), "(--dhcp: must be 0 or 1)"},
      {SetCommand("--static-ip", ""), "(--static-ip: is not an IPv4 address)"},
      {SetCommand("--static-ip", "255.255.255.255"), "(--static-ip: is not an IPv4 address)"},
      {SetCommand("--static-ip", "1.2.3.4.5"), "(--static-ip: is not an IPv4 address)"},
      {SetCommand("--static-ip", "10.0.0.1 "), "(--static-ip: is not an IPv4 address)"},
      {SetCommand("--mac", ""), "(--mac: must be six two-digit hexadecimal numbers"},
      {SetCommand("--mac", "001122334455"), "(--mac: must be six"},
      {SetCommand("--mac", "00:11:22:33:44:55:66"), "(--mac: must be six"},
      {SetCommand("--mac", "00-11-22-33-44-55"), "(--mac: must be six"},
      {{"reboot", "--target", kFirstDeviceText, "--mac", ""}, "(--mac: must be six"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind(messages::kFormatError, 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
  }
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CliTest, TargetsThatAreNoAddressAreRefused) {
  StartDevices(1);
  for (const std::string target : {"hello", "198.18.1.1.1", "198.18.1.x", ""}) {
    ExpectTargetRefused(target, [](const std::string& err) {
      EXPECT_EQ(err, std::string(messages::kFormatError) + " (--target: is not an IPv4 address)\n");
    });
  }
  EXPECT_TRUE(Requests().empty());
}

// A target nobody answers at fails; when it is on none of this computer's
// networks and no adapter was named, the failure says so and tells how to
// choose the way. The request leaves all the same: routes may lead there.
TEST_F(CliTest, TargetsNobodyAnswersAtFail) {
  StartDevices(1);
  const std::string fail = std::string(messages::kFail) + "\n";
  const std::string routed = std::string(messages::kFail) + " (" +
                             messages::NotOnAnyAdapterNetwork("203.0.113.9") + ")\n" +
                             std::string(messages::kNameTheAdapter) + "\n";
  const std::string outsideV0 = std::string(messages::kFail) + " (" +
                                messages::NotOnAdapterNetwork("203.0.113.9", "v0 (198.18.0.1/16)") +
                                ")\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {SetCommand("--target", kNobody), fail},
      {{"reboot", "--target", kNobody, "--mac", "02:00:00:00:00:01"}, fail},
      {SetCommand("--target", "203.0.113.9"), routed},
      {{"reboot", "--target", "203.0.113.9"}, routed},
      {{"reboot", "--target", "203.0.113.9", "--adapter", "v0"}, outsideV0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_TRUE(Requests().empty());
}

// A command for one device takes one host's address: whatever would reach
// more devices, or none, is refused before anything is sent, saying what the
// address is. Every device would have taken the multicast one.
TEST_F(CliTest, TargetsThatAreNoSingleHostAreRefusedUnlessAllDevicesIsAsked) {
  StartDevices(3);
  const std::string limited = std::string(messages::kFormatError) + " (--target: 255.255.255.255 " +
                              std::string(messages::kTargetIsLimitedBroadcast) + ")\n";
  const auto refusal = [](std::string_view address, std::string_view what) {
    return std::string(messages::kFormatError) + " (--target: " + std::string(address) + " " +
           std::string(what) + ")\n";
  };
  struct Case {
    std::string target;
    std::string err;
  };
  const Case cases[] = {
      // The limited broadcast in several spellings.
      {"255.255.255.255", limited},
      {"0xffffffff", limited},
      {"4294967295", limited},
      {"255.255.255.0377", limited},
      // The broadcast address of the test network, 198.18.0.0/16.
      {"198.18.255.255",
       refusal("198.18.255.255", messages::TargetIsDirectedBroadcast("v0 (198.18.0.1/16)"))},
      {"224.0.0.1", refusal("224.0.0.1", messages::kTargetIsMulticast)},
      {"0xe0000001", refusal("224.0.0.1", messages::kTargetIsMulticast)},
      {"239.255.255.250", refusal("239.255.255.250", messages::kTargetIsMulticast)},
      {"0.0.0.0", refusal("0.0.0.0", messages::kTargetIsThisNetwork)},
      {"0.1.2.3", refusal("0.1.2.3", messages::kTargetIsThisNetwork)},
      {"240.0.0.1", refusal("240.0.0.1", messages::kTargetIsReserved)},
      {"255.255.255.254", refusal("255.255.255.254", messages::kTargetIsReserved)},
  };
  for (const Case& c : cases) {
    ExpectTargetRefused(c.target, [&](const std::string& err) { EXPECT_EQ(err, c.err); });
  }
  EXPECT_TRUE(Requests().empty());
  const auto devices = (*simulator_)->Devices();
  for (std::size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].settings, devices_[i].settings) << i;
  }

  const ProcessResult result = RunCli({"reboot", "--all-devices"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string(messages::kRebootSuccess) + "\n");
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].to, kAllOnesAddress);
  EXPECT_EQ(requests[0].bytes, (std::vector<std::uint8_t>{0x21, 0x33, 0x12, 0x34, 0x15, 0, 0, 0}));

  const ProcessResult both = RunCli({"reboot", "--all-devices", "--target", kFirstDeviceText});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(Requests().size(), 1u);
}

// `set` with --device in place of --target: the device listed with that MAC
// now (in either case) gets the settings, at the address it answered from.
TEST_F(CliTest, SetByDeviceConfiguresTheDeviceFoundByItsMac) {
  auto devices = sim::MakeDevices(3, kFirstDeviceAddress);
  devices[1].settings.macAddress = "02:00:00:00:00:0A";
  StartDevices(devices);
  auto arguments = SetByDeviceCommand("02:00:00:00:00:0a");
  *(std::find(arguments.begin(), arguments.end(), "--mac") + 1) = "02:00:00:00:00:99";

  const ProcessResult result = RunCli(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string(messages::kSuccess) + "\n");
  EXPECT_EQ(result.err,
            messages::DeviceFound("02:00:00:00:00:0A",
                                  messages::SeenAt("198.18.1.2", "v0 (198.18.0.1/16)")) +
                "\n");
  const auto requests = Requests();
  ASSERT_EQ(SetRequestCount(requests), 1u);
  EXPECT_EQ(requests.back().to, devices_[1].address);
  const auto after = (*simulator_)->Devices();
  EXPECT_EQ(after[1].settings, (DeviceRecord{0, "192.168.1.10", "AB12CD34", "02:00:00:00:00:99"}));
  EXPECT_EQ(after[0].settings, devices_[0].settings);
  EXPECT_EQ(after[2].settings, devices_[2].settings);
}

// --device sends nothing but the scan when no row, or more than one, shows
// the MAC; with --target or --all-devices besides, not even that.
TEST_F(CliTest, SetByDeviceRefusesAMacNotSeenExactlyOnce) {
  auto devices = sim::MakeDevices(3, kFirstDeviceAddress);
  devices[2].settings.macAddress = "02:00:00:00:00:0a";
  devices[1].settings.macAddress = "02:00:00:00:00:0A";
  StartDevices(devices);
  const auto byDevice = [](const std::string& mac, std::vector<std::string> more = {}) {
    auto arguments = SetByDeviceCommand(mac);
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  };
  const auto seenAt = [](const char* address) {
    return messages::SeenAt(address, "v0 (198.18.0.1/16)");
  };
  const auto failure = [](const std::string& why) {
    return std::string(messages::kFail) + " (" + why + ")\n";
  };
  const auto seenTwice = [&](const char* first, const char* second) {
    return failure(messages::DeviceSeenSeveralTimes("02:00:00:00:00:0A", 2,
                                                    seenAt(first) + ", " + seenAt(second)));
  };
  const std::string oneTarget = "Exactly 1 option from [--target,--device,--all-devices]";
  using testing::HasSubstr;
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    testing::Matcher<std::string> err;
    bool scans;
  };
  const Case cases[] = {
      {byDevice("02:00:00:00:00:99"), 1, failure(messages::DeviceNotFound("02:00:00:00:00:99")),
       true},
      // The rows are listed in the order the replies came.
      {byDevice("02:00:00:00:00:0A"), 1,
       testing::AnyOf(seenTwice("198.18.1.2", "198.18.1.3"), seenTwice("198.18.1.3", "198.18.1.2")),
       true},
      {byDevice("02:00:00:00:00:01", {"--target", kFirstDeviceText}), 2, HasSubstr(oneTarget),
       false},
      {byDevice("02:00:00:00:00:01", {"--all-devices"}), 2, HasSubstr(oneTarget), false},
      {byDevice("02:00:00:00:00:0G"), 2, HasSubstr("(--device: must be six"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const std::size_t before = Requests().size();
    const ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(result.err, c.err);
    EXPECT_EQ(Requests().size(), before + (c.scans ? 2 : 0)) << "the scan's passes only";
  }
  EXPECT_EQ(SetRequestCount(Requests()), 0u);
}

// An adapter a scan does not go out of is refused, with the reason the
// adapters command gives, wherever it would carry a scan or a broadcast.
TEST_F(CliTest, AdaptersThatCannotBroadcastAreRefusedForScansAndBroadcasts) {
  StartDevices(1);
  // The loopback, named by its address: its name is the system's.
  const std::string refusal = messages::AdapterNotForBroadcast("(127.0.0.1/8)", "loopback") + ")\n";
  tests::TempDir dir;
  const std::string plan = dir.Write("plan.csv",
                                     "MAC,SN,DHCP,STATIC IP\n"
                                     "02:00:00:00:00:01,NEWSN001,1,10.1.2.3\n")
                               .string();
  auto setByDevice = SetByDeviceCommand("02:00:00:00:00:01");
  setByDevice.insert(setByDevice.end(), {"--adapter", "127.0.0.1"});
  const std::vector<std::string> cases[] = {
      {"scan", "--adapter", "127.0.0.1"},
      {"scan", "--adapter", "v0", "--adapter", "127.0.0.1"},
      {"reboot", "--all-devices", "--adapter", "127.0.0.1"},
      {"apply", plan, "--adapter", "127.0.0.1"},
      setByDevice,
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_THAT(result.err,
                testing::StartsWith(std::string(messages::kFormatError) + " (--adapter: "));
    EXPECT_THAT(result.err, testing::EndsWith(refusal));
  }
  EXPECT_TRUE(Requests().empty());
  const ProcessResult listed = RunCli({"adapters"});
  EXPECT_THAT(listed.out, testing::ContainsRegex(" 127\\.0\\.0\\.1/8 .* no \\(loopback\\)\n"));
}

TEST_F(CliTest, SetAndRebootReportABusyPortOnceAndSendNothing) {
  StartDevices(1);
  UdpSocket blocker;  // another program on the tool's port
  ASSERT_TRUE(blocker.Open() && blocker.Bind({0, 8011})) << LastSocketError();

  for (const auto& arguments : {SetCommand(), SetByDeviceCommand("02:00:00:00:00:01"),
                                std::vector<std::string>{"reboot", "--target", kFirstDeviceText}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    const auto lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(
        lines[0].rfind(std::string(messages::kFail) + " (Cannot listen on UDP port 8011: ", 0), 0u)
        << lines[0];
  }
  blocker.Close();
  EXPECT_TRUE(Requests().empty());
}

// The device asked hears the request but never answers; another one, at
// another address, answers once the request has come. Only an answer with
// the MAC asked for counts, from whatever address: the last case shows that
// the stranger's answer reaches the tool, so that the failures before it
// are failures for the reason they stand for.
TEST_F(CliTest, RebootSucceedsOnlyWhenTheDeviceAskedAnswers) {
  constexpr char kAsked[] = "198.18.1.8";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
  };
  const std::string fail = std::string(messages::kFail) + "\n";
  const Case cases[] = {
      {{"reboot", "--target", kAsked}, 1, "", fail},
      {{"reboot", "--target", kAsked, "--mac", "02:00:00:00:00:01"}, 1, "", fail},
      {{"reboot", "--target", kAsked, "--mac", "02:00:00:00:00:77"},
       0,
       std::string(messages::kRebootSuccess) + "\n",
       ""},
  };
  const auto reply = EncodeDiscoveryReply(
      std::get<RecordBytes>(EncodeDeviceRecord({0, "10.0.0.7", "STRANGER", "02:00:00:00:00:77"})));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    UdpSocket asked;
    ASSERT_TRUE(asked.Open() && asked.Bind({*ParseIpv4Text(kAsked), DEVICE_PORT}))
        << LastSocketError();
    std::vector<std::uint8_t> request(512);
    UdpSocket::Datagram heard;
    std::thread stranger([&] {
      ASSERT_EQ(asked.WaitReadable(std::chrono::seconds(30)), UdpSocket::Wait::kReadable);
      ASSERT_EQ(asked.ReceiveFrom(request, heard), UdpSocket::Receive::kDatagram);
      UdpSocket socket;
      ASSERT_TRUE(socket.Open() && socket.Bind({kFirstDeviceAddress + 6, 0})) << LastSocketError();
      EXPECT_TRUE(socket.SendTo(reply, {*ParseIpv4Text("198.18.0.1"), LOCAL_PORT}))
          << LastSocketError();
    });
    const ProcessResult result = RunCli(c.arguments);
    stranger.join();
    request.resize(heard.length);
    EXPECT_EQ(request, (std::vector<std::uint8_t>{0x21, 0x33, 0x12, 0x34, 0x15, 0, 0, 0}));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// The address now belongs to another device: its answer is not the one asked
// for, and the failure names both MACs.
TEST_F(CliTest, RebootFailsWhenTheTargetAnswersWithAnotherMac) {
  StartDevices(3);
  const ProcessResult result =
      RunCli({"reboot", "--target", "198.18.1.2", "--mac", "02:00:00:00:00:03"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string(messages::kFail) +
                            " (the device answering at 198.18.1.2 has MAC 02:00:00:00:00:02, not "
                            "02:00:00:00:00:03)\n");
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(IsPacketOf(requests[0].bytes, CMD_REBOOT));
  EXPECT_EQ(requests[0].to, kFirstDeviceAddress + 1);
}

class CliRebootTest : public CliTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CliRebootTest, SucceedsWhenTheDeviceAnswers) {
  StartDevices(1);
  std::vector<std::string> arguments{"reboot", "--target", kFirstDeviceText};
  if (GetParam()) arguments.insert(arguments.end(), {"--mac", devices_[0].settings.macAddress});
  const ProcessResult result = RunCli(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, std::string(messages::kRebootSuccess) + "\n");
  EXPECT_EQ(result.err, "");

  std::vector<std::uint8_t> expected;
  AppendU32LE(expected, 0x34123321);
  AppendU32LE(expected, 0x15);  // reboot
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, expected);
  EXPECT_EQ(requests[0].to, kFirstDeviceAddress);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutMac, CliRebootTest, ::testing::Bool());

TEST_F(CliTest, UsageErrorsExitWithTwoAndSendNothing) {
  StartDevices(1);
  const std::vector<std::string> cases[] = {
      {},
      {"bogus"},
      {"scan", "--format", "xml"},
      {"scan", "--bogus"},
      {"scan", "extra"},
      [] {
        auto withoutMac = SetCommand();
        withoutMac.resize(withoutMac.size() - 2);
        return withoutMac;
      }(),
      {"set", "--sn"},
      {"reboot"},
      {"reboot", "--mac", "00:11:22:33:44:55"},
      {"scan", "reboot", "--target", kFirstDeviceText},
      {"watch", "--interval", "0.5"},
      {"watch", "--interval", "nan"},
      {"watch", "--no-broadcast"},
      {"scan", "--range", "10.77.0.0/24", "--rate", "nan"},
      {"scan", "--range", "10.77.0.0/24", "--rate", "0"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Run with --help"), std::string::npos) << result.err;
  }
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CliTest, HelpExitsWithZero) {
  const std::vector<std::string> cases[] = {{"--help"},         {"-h"},
                                            {"scan", "--help"}, {"set", "--help"},
                                            {"reboot", "-h"},   {"watch", "--help"}};
  for (const auto& arguments : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const ProcessResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("Usage: brindlemoor-cli"), std::string::npos) << result.out;
    // What each exit status means, as the other tests find it.
    EXPECT_NE(result.out.find("Exit status: 0 done (watch: ended by Ctrl+C), 1 the device failed "
                              "or did not answer, or the "
                              "network could not be used, or the output could not be written, 2 "
                              "command line or value refused (nothing sent), 130 scan or apply "
                              "stopped by Ctrl+C.\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CliTest, ScanWritesNoControlCharacterRaw) {
  auto devices = sim::MakeDevices(2, kFirstDeviceAddress);
  devices[0].settings.serialNumber = "\x1B]0;title\x07";  // would retitle the terminal
  devices[1].settings.serialNumber =
      "DEL\x7F"
      "1234";
  StartDevices(devices);
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string format;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"text", {r + "]0;title" + r, "DEL" + r + "1234"}},
      {"csv", {r + "]0;title" + r, "DEL" + r + "1234"}},
      {"json",
       {R"("sn": "\u001b]0;title\u0007")", R"("sn_hex": "1b5d303b7469746c6507")",
        R"("sn": "DEL\u007f1234")", R"("sn_hex": "44454c7f31323334")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const ProcessResult result = RunCli({"scan", "--format", c.format});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& shown : c.shown) {
      EXPECT_NE(result.out.find(shown), std::string::npos) << shown << "\n" << result.out;
    }
    const auto raw = std::find_if(result.out.begin(), result.out.end(), [](char c) {
      return (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') || c == 0x7F;
    });
    EXPECT_EQ(raw, result.out.end()) << "raw control character at " << raw - result.out.begin();
  }
}

// `set` with the serial number given as the hex digits of its bytes.
std::vector<std::string> SetCommandWithSnHex(const std::string& hex) {
  auto arguments = SetCommand();
  const auto sn = std::find(arguments.begin(), arguments.end(), "--sn");
  *sn = "--sn-hex";
  *(sn + 1) = hex;
  return arguments;
}

TEST_F(CliTest, SetSendsTheSerialNumberBytesGivenInHex) {
  StartDevices(1);
  const std::pair<std::string, std::string> cases[] = {
      {"ffff414243444546",
       "\xFF\xFF"
       "ABCDEF"},  // bytes code page 936 does not define
      {"C9E8B1B8D2BBB6FE", kCjkSerialCp936},
  };
  for (const auto& [hex, bytes] : cases) {
    const ProcessResult result = RunCli(SetCommandWithSnHex(hex));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string(messages::kSuccess) + "\n");
  }

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    std::vector<std::uint8_t> expected;
    AppendU32LE(expected, 0x34123321);
    AppendU32LE(expected, 0x13);
    AppendU32LE(expected, 0);
    AppendField(expected, "192.168.1.10", 16);
    AppendField(expected, cases[i].second, 12);
    AppendField(expected, "00:11:22:33:44:55", 20);
    EXPECT_EQ(requests[i].bytes, expected) << cases[i].first;
  }
}

TEST_F(CliTest, SetRefusesASerialNumberOfMalformedHex) {
  StartDevices(1);
  const std::string format = std::string(messages::kFormatError) + " (--sn-hex: ";
  const std::string notHex = format + "must be pairs of hexadecimal digits, one pair per byte)";
  const std::string oneOf = "Exactly 1 option from [--sn,--sn-hex] is required";
  struct Case {
    std::vector<std::string> arguments;
    std::string complaint;
  };
  const Case cases[] = {
      {SetCommandWithSnHex("ffff41424344454"), notHex},
      {SetCommandWithSnHex("ffff41424344454g"), notHex},
      {SetCommandWithSnHex("+fff414243444546"), notHex},
      {SetCommandWithSnHex("0xff414243444546"), notHex},
      {SetCommandWithSnHex("ffff41424344454 "), notHex},
      {SetCommandWithSnHex(""), format + "must be 8 bytes in code page 936, not 0)"},
      {SetCommandWithSnHex("ffff4142434445"), format + "must be 8 bytes in code page 936, not 7)"},
      {SetCommandWithSnHex("ffff414243444546ff"),
       format + "must be 8 bytes in code page 936, not 9)"},
      {SetCommandWithSnHex("ffff414243440046"), format + "must not hold a NUL byte)"},
      {[] {
         auto both = SetCommand();
         both.insert(both.end(), {"--sn-hex", "4142313243443334"});
         return both;
       }(),
       oneOf + " and 2 were given"},
      {[] {
         auto neither = SetCommand();
         const auto sn = std::find(neither.begin(), neither.end(), "--sn");
         neither.erase(sn, sn + 2);
         return neither;
       }(),
       oneOf + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
  }
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CliTest, OutputThatCannotBeWrittenFailsWithTheReason) {
  StartDevices(1);
  const std::string reason = "Cannot write the output: No space left on device\n";
  const std::string count = messages::DevicesFound(1) + "\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"scan", "--format", "csv"}, count + reason},
      {{"scan", "--format", "json"}, count + reason},
      {{"scan"}, count + reason},
      // The device took the settings; only the report of it is lost.
      {SetCommand(), reason},
      {{"reboot", "--target", kFirstDeviceText}, reason},
      {{"--help"}, reason},
      // The watch ends at its first line.
      {{"watch", "--interval", "1"}, reason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = RunCli(c.arguments, "/dev/full");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(CliTest, CommandLineNamesUnknownCommandsAndTellsItsVersion) {
  StartDevices(1);
  const std::string tryHelp = "Run with --help for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"bogus"}, 2, "", "Unknown command: bogus\n" + tryHelp},
      {{"scna", "--format", "json"}, 2, "", "Unknown command: scna\n" + tryHelp},
      {{"--version"}, 0, "brindlemoor-cli " BRINDLEMOOR_VERSION "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ProcessResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_TRUE(Requests().empty());
}

// --- apply ---

// Replaces the first `from` in `text` with `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The line of `text` holding `needle`, from 1.
std::size_t LineOf(const std::string& text, const std::string& needle) {
  const auto at = text.find(needle);
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
}

// A scan saved to a file, edited and applied back, in both forms: one device
// changes, one already is as asked, one refuses, one says success but keeps
// its old values, one is not there; the devices the plan leaves out keep
// theirs.
TEST_F(CliTest, ApplyChangesWhatThePlanSaysAndChecksEachDevice) {
  constexpr char kForgetful[] = "02:00:00:00:00:04";
  constexpr char kAbsent[] = "02:00:00:00:99:99";
  struct Expected {
    std::string mac;
    std::string result;
    std::string detail;
  };
  const std::vector<Expected> expected{
      {"02:00:00:00:00:01", "changed and verified", "SN BM000001 → NEWSN001"},
      {"02:00:00:00:00:02", "already as asked", ""},
      {"02:00:00:00:00:03", "failed", "the device refused the settings"},
      {kForgetful, "failed",
       "said success but reports SN BM000004, DHCP 1, STATIC IP 192.168.1.104"},
      {kAbsent, "not found", ""},
  };
  for (const std::string format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    sim::FaultOptions faults;
    faults.forgetfulMac = kForgetful;
    StartDevices(sim::MakeDevices(6, kFirstDeviceAddress), faults);
    const ProcessResult scan = RunCli({"scan", "--format", format});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;

    std::string plan = Replaced(scan.out, "BM000001", "NEWSN001");
    plan = Replaced(plan, "192.168.1.103", "224.0.0.1");  // the device refuses a multicast address
    plan = Replaced(plan, "BM000004", "NEWSN004");
    // The plan leaves the last two devices out.
    const auto leftOut = [](const std::string& text) {
      return text.find("02:00:00:00:00:05") != std::string::npos ||
             text.find("02:00:00:00:00:06") != std::string::npos;
    };
    if (format == "csv") {
      std::string kept;
      for (const std::string& line : Lines(plan, "\r\n")) {
        if (!leftOut(line)) kept += line + "\r\n";
      }
      plan = kept + "9,BM999999,0,10.0.0.9," + kAbsent + ",,,\r\n";
    } else {
      auto devices = nlohmann::ordered_json::array();
      for (const auto& device : nlohmann::ordered_json::parse(plan)) {
        if (!leftOut(device["mac"].get<std::string>())) devices.push_back(device);
      }
      auto absent = devices[0];
      absent["mac"] = kAbsent;
      absent.erase("mac_hex");
      devices.push_back(absent);
      plan = devices.dump(2);
    }
    tests::TempDir dir;
    const auto planPath = dir.Write("plan." + format, plan);
    const auto reportPath = dir.path() / "report.json";
    const ProcessResult result =
        RunCli({"apply", planPath.string(), "--report", reportPath.string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err,
                testing::EndsWith("1 changed and verified, 1 already as asked, 2 failed, "
                                  "1 not found\n"));

    std::ifstream reportFile(reportPath);
    const auto report = nlohmann::json::parse(reportFile);
    std::map<std::string, nlohmann::json> byMac;
    for (const auto& device : report["devices"]) byMac[device["mac"]] = device;
    EXPECT_EQ(byMac.size(), 5u);
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.mac);
      EXPECT_EQ(byMac[e.mac]["result"], e.result);
      // The table names the device on the line the plan has it.
      if (format == "csv") {
        EXPECT_THAT(result.out,
                    testing::HasSubstr(std::to_string(LineOf(plan, e.mac)) + "     " + e.mac));
      }
      for (const std::string& line : Lines(result.out)) {
        if (line.find(e.mac) != std::string::npos) {
          EXPECT_THAT(line, testing::HasSubstr(e.result));
          EXPECT_THAT(line, testing::HasSubstr(e.detail));
        }
      }
    }
    EXPECT_EQ(byMac["02:00:00:00:00:01"]["after"]["sn"], "NEWSN001");

    const auto devices = (*simulator_)->Devices();
    EXPECT_EQ(devices[0].settings.serialNumber, "NEWSN001");
    for (std::size_t untouched = 1; untouched < devices.size(); ++untouched) {
      EXPECT_EQ(devices[untouched].settings, devices_[untouched].settings) << untouched;
    }
    // Only the devices whose values differ were sent any.
    EXPECT_EQ(SetRequestCount(Requests()), 3u);
    (*simulator_)->Stop();
  }
}

// A line that names no device, or one named already, stops the plan before
// anything goes out, even a scan; each is named with its line.
TEST_F(CliTest, ApplyRefusesAPlanWithABadLineAndSendsNothing) {
  StartDevices(2);
  const std::string plan =
      "SEQ,SN,DHCP,STATIC IP,MAC,LIVE IP\r\n"
      "1,BM000001,0,192.168.1.101,02:00:00:00:00:01,198.18.1.1\r\n"
      "2,BM000002,1,192.168.1.102,02:00:00:00:02,198.18.1.2\r\n"
      "3,BM000004,1,10.0.0.4,02:00:00:00:00:01,198.18.1.4\r\n";
  tests::TempDir dir;
  const ProcessResult result = RunCli({"apply", dir.Write("plan.csv", plan).string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_THAT(result.err, testing::HasSubstr("plan.csv:3: MAC must be six two-digit hexadecimal "
                                             "numbers joined by colons, like "
                                             "00:1A:2B:3C:4D:5E\n"));
  EXPECT_THAT(result.err, testing::HasSubstr("plan.csv:4: MAC 02:00:00:00:00:01 is planned on "
                                             "line 2 already\n"));
  EXPECT_TRUE(Requests().empty());
}

// A plan saved in code page 936, as a spreadsheet on a Chinese system saves
// it, is read as such: its Chinese serial number reaches the device as the
// same bytes.
TEST_F(CliTest, ApplyTakesAPlanSavedInCodePage936) {
  StartDevices(2);
  const std::string plan = std::string("MAC,SN,DHCP,STATIC IP\r\n") + "02:00:00:00:00:02," +
                           kCjkSerialCp936 + ",0,192.168.1.102\r\n";
  tests::TempDir dir;
  const ProcessResult result = RunCli({"apply", tests::Utf8(dir.Write("plan.csv", plan))});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, testing::HasSubstr("changed and verified  SN BM000002 → 设备一二"));
  EXPECT_EQ(result.err, "1 changed and verified\n");
  const auto devices = (*simulator_)->Devices();
  EXPECT_EQ(devices[1].settings.serialNumber, kCjkSerialCp936);
  EXPECT_EQ(devices[0].settings, devices_[0].settings);
}

// Two devices on one network answering with one MAC (one was given the
// other's): a plan line naming it cannot say which, and since both came
// through one adapter, --adapter cannot either. Nothing is sent.
TEST_F(CliTest, ApplyRefusesALineWhoseMacTwoDevicesAnswerWith) {
  auto devices = sim::MakeDevices(3, kFirstDeviceAddress);
  devices[2].settings.macAddress = "02:00:00:00:00:0A";
  devices[0].settings.macAddress = "02:00:00:00:00:0a";
  StartDevices(devices);
  const std::string plan =
      "MAC,SN,DHCP,STATIC IP\n"
      "02:00:00:00:00:02,NEWSN002,1,192.168.1.102\n"
      "02:00:00:00:00:0A,NEWSN00A,0,192.168.1.110\n";
  tests::TempDir dir;
  const std::string planPath = tests::Utf8(dir.Write("plan.csv", plan));
  for (const char* dryRun : {"", "--dry-run"}) {
    SCOPED_TRACE(dryRun);
    std::vector<std::string> arguments{"apply", planPath};
    if (*dryRun) arguments.emplace_back(dryRun);
    const ProcessResult result = RunCli(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, planPath +
                              ":3: MAC 02:00:00:00:00:0A answered from 2 devices: 198.18.1.1 "
                              "through v0 (198.18.0.1/16), 198.18.1.3 through v0 "
                              "(198.18.0.1/16); give all but one another MAC first (set "
                              "--target)\n"
                              "Format error！ (nothing was sent)\n");
  }
  EXPECT_EQ(SetRequestCount(Requests()), 0u);
  EXPECT_EQ((*simulator_)->Devices()[1].settings, devices[1].settings);
}

// Every device a scan lists comes back through scan, edit, apply: a value the
// plan shows as the scan did is the device's own, bytes code page 936 does
// not define included, and is sent back byte for byte with the values that
// did change. A changed value that cannot be sent fails its own line only.
TEST_F(CliTest, ApplyRoundTripKeepsTheValuesItShowsUnchanged) {
  auto devices = sim::MakeDevices(7, kFirstDeviceAddress);
  // 0xFF is no code page 936 byte: a scan shows it as U+FFFD.
  const std::string undefined = "\xFF";
  devices[0].settings.serialNumber = undefined + "ABCDEFG";  // left as it is
  devices[1].settings.serialNumber = undefined + "BCDEFGH";  // given a new static address
  devices[3].settings.serialNumber = undefined + "DEFGHIJ";  // its serial number edited
  // Values the tool never sends: left as they are, and then with a new static address.
  devices[4].settings.serialNumber = "SHORT";
  devices[4].settings.dhcpMode = 7;
  devices[6].settings.dhcpMode = 7;
  for (const std::string format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    StartDevices(devices);
    const ProcessResult scan = RunCli({"scan", "--format", format});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    std::string plan = Replaced(scan.out, "192.168.1.102", "10.0.0.2");
    plan = Replaced(plan, "BM000003", "NEWSN003");
    plan = Replaced(plan, "DEFGHIJ", "DEFGHIK");  // still holding U+FFFD
    plan = Replaced(plan, "BM000006", "TOOLONG99");
    plan = Replaced(plan, "192.168.1.107", "10.0.0.7");
    tests::TempDir dir;
    const ProcessResult result = RunCli({"apply", dir.Write("plan." + format, plan).string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;

    const std::string sn = format == "csv" ? "SN" : "sn";
    const std::vector<std::pair<std::string, std::string>> expected{
        {"02:00:00:00:00:01", "already as asked"},
        {"02:00:00:00:00:02", "changed and verified  STATIC IP 192.168.1.102 → 10.0.0.2"},
        {"02:00:00:00:00:03", "changed and verified  SN BM000003 → NEWSN003"},
        {"02:00:00:00:00:04",
         "failed                " + sn + " holds a character that code page 936 cannot represent"},
        {"02:00:00:00:00:05", "already as asked"},
        {"02:00:00:00:00:06",
         "failed                " + sn + " must be 8 bytes in code page 936, not 9"},
        {"02:00:00:00:00:07", "failed                DHCP must be 0 or 1 to be sent, not 7"},
    };
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), expected.size() + 1) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_THAT(lines[i + 1], testing::HasSubstr(expected[i].first));
      EXPECT_THAT(lines[i + 1], testing::EndsWith(expected[i].second));
    }

    // Only the two devices that can take their changes were sent any: the
    // one with undefined bytes gets exactly those back.
    std::vector<sim::ReceivedRequest> sets;
    for (const auto& request : Requests()) {
      if (IsPacketOf(request.bytes, CMD_SET_CONFIG)) sets.push_back(request);
    }
    std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.to < b.to; });
    ASSERT_EQ(sets.size(), 2u);
    std::vector<std::uint8_t> second;
    AppendU32LE(second, 0x34123321);
    AppendU32LE(second, 0x13);
    AppendU32LE(second, 1);
    AppendField(second, "10.0.0.2", 16);
    AppendField(second, devices[1].settings.serialNumber, 12);
    AppendField(second, "02:00:00:00:00:02", 20);
    EXPECT_EQ(sets[0].bytes, second);
    EXPECT_EQ(sets[0].to, kFirstDeviceAddress + 1);
    std::vector<std::uint8_t> third;
    AppendU32LE(third, 0x34123321);
    AppendU32LE(third, 0x13);
    AppendU32LE(third, 0);
    AppendField(third, "192.168.1.103", 16);
    AppendField(third, "NEWSN003", 12);
    AppendField(third, "02:00:00:00:00:03", 20);
    EXPECT_EQ(sets[1].bytes, third);
    EXPECT_EQ(sets[1].to, kFirstDeviceAddress + 2);
    (*simulator_)->Stop();
  }
}

// A dry run scans and shows each device's old and new values, and sends no
// settings at all.
TEST_F(CliTest, ApplyDryRunShowsThePlanAndSendsNoSettings) {
  StartDevices(3);
  const std::string plan =
      "MAC,SN,DHCP,STATIC IP\n"
      "02:00:00:00:00:01,NEWSN001,1,10.1.2.3\n"
      "02:00:00:00:00:02,BM000002,1,192.168.1.102\n";
  tests::TempDir dir;
  const ProcessResult result = RunCli({"apply", "--dry-run", dir.Write("plan.csv", plan).string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out,
              testing::HasSubstr("would change      SN BM000001 → NEWSN001; DHCP 0 → 1; STATIC IP "
                                 "192.168.1.101 → 10.1.2.3\n"));
  EXPECT_THAT(result.out, testing::HasSubstr("already as asked\n"));
  EXPECT_EQ(result.err, "1 would change, 1 already as asked\n");
  EXPECT_EQ(SetRequestCount(Requests()), 0u);
  EXPECT_FALSE(Requests().empty()) << "it scanned";
}

// --- Ctrl+C ---

// Signals reach the tool itself only when it runs without a runner.
#define SKIP_UNDER_A_RUNNER()                                               \
  do {                                                                      \
    const char* runner = std::getenv("BRINDLEMOOR_CLI_COMMAND");            \
    if (runner && *runner) GTEST_SKIP() << "SIGINT would reach the runner"; \
  } while (false)

class CliInterruptTest : public CliTest {
 protected:
  static constexpr std::size_t kDevices = 50;
  static constexpr std::size_t kParallel = 4;

  // Every device a new serial number; replies come up to 300 ms late, so
  // that the sending takes a while.
  std::string StartDevicesAndPlan() {
    StartDevices(sim::MakeDevices(kDevices, kFirstDeviceAddress), {},
                 std::chrono::milliseconds(300));
    std::string plan = "MAC,SN,DHCP,STATIC IP\n";
    for (const SimulatedDevice& device : devices_) {
      plan += device.settings.macAddress + ",NEWSN" + device.settings.serialNumber.substr(5) +
              ",0," + device.settings.staticIp + "\n";
    }
    return dir_.Write("plan.csv", plan).string();
  }

  std::vector<std::string> Apply(const std::string& planPath) const {
    return {"apply", planPath, "--parallel", std::to_string(kParallel), "--report", ReportPath()};
  }
  std::string ReportPath() const { return (dir_.path() / "report.json").string(); }

  tests::TempDir dir_;
};

// Interrupted while sending: nothing more goes out, the answers already due
// are awaited, the check scan is skipped, and the table, the report and the
// summary say what became of each device.
//
// "Nothing more" exactly: once the stop is seen no request leaves, neither a
// new one nor a second attempt. Between the signal and the moment the tool
// looks (one pass of its receive loop) a reply may still let a request start:
// at most one per request then awaiting its answer.
TEST_F(CliInterruptTest, ApplyReportsWhatItDidAndSendsNothingMore) {
  SKIP_UNDER_A_RUNNER();
  const std::string planPath = StartDevicesAndPlan();
  std::size_t setsAtInterrupt = 0;
  const ProcessResult result = RunCliInterrupted(
      Apply(planPath), [&] { return SetRequestCount(Requests()) >= 12; }, 1,
      [&] { setsAtInterrupt = SetRequestCount(Requests()); });
  EXPECT_EQ(result.exitCode, 130) << result.err;
  EXPECT_THAT(result.err, testing::HasSubstr(std::string(messages::kApplyInterrupted) + "\n"));

  std::ifstream reportFile(ReportPath());
  ASSERT_TRUE(reportFile) << "no report";
  const auto report = nlohmann::json::parse(reportFile);
  EXPECT_EQ(report["interrupted"], true);
  ASSERT_EQ(report["devices"].size(), kDevices);

  // What each device got, at the devices' end.
  const auto requests = Requests();
  std::map<std::uint32_t, std::size_t> setsTo;
  for (const auto& request : requests) {
    if (IsPacketOf(request.bytes, CMD_SET_CONFIG)) ++setsTo[request.to];
  }
  std::map<std::string, std::size_t> results;
  for (std::size_t i = 0; i < kDevices; ++i) {
    const auto& device = report["devices"][i];
    const std::string outcome = device["result"];
    ++results[outcome];
    SCOPED_TRACE(device.dump());
    const std::size_t sets = setsTo[devices_[i].address];
    if (outcome == "interrupted, not sent") {
      EXPECT_EQ(sets, 0u);
      EXPECT_EQ((*simulator_)->Devices()[i].settings, devices_[i].settings);
    } else {
      // Sent once: no second attempt after the stop, and none was due before.
      EXPECT_EQ(sets, 1u);
      EXPECT_EQ(outcome, "accepted, not verified");
      EXPECT_EQ((*simulator_)->Devices()[i].settings.serialNumber.substr(0, 5), "NEWSN");
    }
    // The table has the same result on the device's line.
    EXPECT_THAT(result.out, testing::HasSubstr(std::string(device["mac"]) + "  "));
  }
  EXPECT_GT(results["interrupted, not sent"], 0u);
  EXPECT_GE(results["accepted, not verified"], setsAtInterrupt);
  EXPECT_LE(SetRequestCount(requests), setsAtInterrupt + kParallel);
  // The check scan was skipped: the last request is a set-configuration.
  EXPECT_TRUE(IsPacketOf(requests.back().bytes, CMD_SET_CONFIG));
  EXPECT_THAT(result.err, testing::EndsWith(std::to_string(results["accepted, not verified"]) +
                                            " accepted, not verified, " +
                                            std::to_string(results["interrupted, not sent"]) +
                                            " interrupted, not sent\n"));
}

// A second Ctrl+C ends the tool at once: no table, no report.
TEST_F(CliInterruptTest, ASecondInterruptEndsApplyAtOnce) {
  SKIP_UNDER_A_RUNNER();
  const std::string planPath = StartDevicesAndPlan();
  const ProcessResult result = RunCliInterrupted(
      Apply(planPath), [&] { return SetRequestCount(Requests()) >= 2; }, 2);
  EXPECT_EQ(result.exitCode, 130) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(ReportPath()));
}

// A scan cut short lists nothing, which could pass for the whole network,
// and says why; its second pass is not sent.
TEST_F(CliInterruptTest, ScanListsNothingAndSaysItWasInterrupted) {
  SKIP_UNDER_A_RUNNER();
  StartDevices(3);
  const ProcessResult result = RunCliInterrupted({"scan"}, [&] { return !Requests().empty(); });
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string(messages::kScanInterrupted) + "\n");
  EXPECT_EQ(Requests().size(), 1u);
}

// --- watch ---

// The watch runs until Ctrl+C: every case ends it so, which only the tool
// itself can be sent.
class CliWatchTest : public CliTest {
 protected:
  using Written = std::vector<std::string>;

  // The whole lines the watch has written so far.
  Written LinesSoFar() const {
    const std::string text = tests::ReadAll(OutPath());
    return Lines(text.substr(0, text.rfind('\n') + 1));
  }

  // Waits until the lines written so far satisfy `holds`; false, failing the
  // test, when they still do not after half a minute.
  bool AwaitLines(const std::function<bool(const Written&)>& holds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds(LinesSoFar())) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the watch wrote only:\n" << tests::ReadAll(OutPath());
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  bool AwaitLineCount(std::size_t count) const {
    return AwaitLines([count](const Written& lines) { return lines.size() >= count; });
  }

  // Runs `watch` with `arguments`, its stdout into a file; `drive` runs on
  // another thread meanwhile, and once it returns the watch gets SIGINT. The
  // result's `out` is what the file holds then.
  ProcessResult RunWatch(std::vector<std::string> arguments, const std::function<void()>& drive,
                         bool protocolSilence = false) {
    arguments.insert(arguments.begin(), "watch");
    std::ofstream(OutPath()).flush();
    std::atomic<int> pid{0};
    std::atomic<bool> ended{false};
    std::thread driver([&] {
      while (pid == 0) {
        if (ended) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      drive();
      if (!ended) kill(pid, SIGINT);
    });
    const auto started = [&](int id) { pid = id; };
    ProcessResult result =
        protocolSilence ? tests::RunCliWithProtocolSilence(std::move(arguments), started, OutPath())
                        : tests::RunCli(std::move(arguments), OutPath(), started);
    ended = true;
    driver.join();
    result.out = tests::ReadAll(OutPath());
    return result;
  }

  // The line with its "time" checked and taken out.
  static nlohmann::ordered_json Untimed(const std::string& line) {
    auto event = nlohmann::ordered_json::parse(line);
    EXPECT_THAT(event.value("time", ""),
                testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                      "\\.[0-9]{3}Z"));
    event.erase("time");
    return event;
  }

  std::string OutPath() const { return (dir_.path() / "out.jsonl").string(); }

  tests::TempDir dir_;
};

// What the first two simulated devices are shown as, but for the serial
// number and DHCP mode of the first.
nlohmann::ordered_json FirstDevice(const std::string& sn = "BM000001",
                                   const std::string& snHex = "424d303030303031",
                                   const std::string& dhcp = "0") {
  return {{"sn", sn},
          {"sn_hex", snHex},
          {"dhcp", dhcp},
          {"static_ip", "192.168.1.101"},
          {"static_ip_hex", "3139322e3136382e312e313031"},
          {"mac", "02:00:00:00:00:01"},
          {"mac_hex", "30323a30303a30303a30303a30303a3031"},
          {"live_ip", "198.18.1.1"},
          {"adapter", {{"name", "v0"}, {"address", "198.18.0.1/16"}}},
          {"range", nullptr}};
}
const nlohmann::ordered_json kSecondDevice{
    {"sn", "BM000002"},
    {"sn_hex", "424d303030303032"},
    {"dhcp", "1"},
    {"static_ip", "192.168.1.102"},
    {"static_ip_hex", "3139322e3136382e312e313032"},
    {"mac", "02:00:00:00:00:02"},
    {"mac_hex", "30323a30303a30303a30303a30303a3032"},
    {"live_ip", "198.18.1.2"},
    {"adapter", {{"name", "v0"}, {"address", "198.18.0.1/16"}}},
    {"range", nullptr}};

// Two devices appear; then the first takes other settings and the second
// falls silent: the first changed, the second gone two scans later.
TEST_F(CliWatchTest, TellsDevicesAppearingChangingAndGoneUntilInterrupted) {
  SKIP_UNDER_A_RUNNER();
  StartDevices(2);
  const ProcessResult result = RunWatch({"--interval", "1"}, [&] {
    if (!AwaitLineCount(2)) return;
    auto changed = sim::MakeDevices(1, kFirstDeviceAddress);
    changed[0].settings.serialNumber = "BM000009";
    changed[0].settings.dhcpMode = 1;
    StartDevices(changed);
    AwaitLineCount(4);
  });
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(result.killed);
  EXPECT_EQ(result.err, "");
  const auto lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 4u) << result.out;
  EXPECT_EQ(Untimed(lines[0]),
            nlohmann::ordered_json({{"event", "appeared"}, {"device", FirstDevice()}}));
  EXPECT_EQ(Untimed(lines[1]),
            nlohmann::ordered_json({{"event", "appeared"}, {"device", kSecondDevice}}));
  EXPECT_EQ(Untimed(lines[2]),
            nlohmann::ordered_json({{"event", "changed"},
                                    {"device", FirstDevice("BM000009", "424d303030303039", "1")},
                                    {"changes",
                                     {{"sn", {{"before", "BM000001"}, {"after", "BM000009"}}},
                                      {"dhcp", {{"before", "0"}, {"after", "1"}}}}}}));
  EXPECT_EQ(Untimed(lines[3]),
            nlohmann::ordered_json({{"event", "gone"}, {"device", kSecondDevice}}));
}

// Each event's command gets the event's line, as stdout has it, on its
// stdin; one that fails is told with how it ended, and the watch goes on.
TEST_F(CliWatchTest, RunsTheCommandOfEachEventWithItsLineOnStdin) {
  SKIP_UNDER_A_RUNNER();
  const std::string received = (dir_.path() / "received.jsonl").string();
  const struct {
    std::string command;
    std::string err;
  } cases[] = {
      {"cat >> '" + received + "'", ""},
      {"cat > /dev/null; exit 3",
       "--exec: the command for the appeared event exited with status 3\n"
       "--exec: the command for the appeared event exited with status 3\n"
       "--exec: the command for the gone event exited with status 3\n"},
      {"kill -KILL $$",
       "--exec: the command for the appeared event was ended by signal 9\n"
       "--exec: the command for the appeared event was ended by signal 9\n"
       "--exec: the command for the gone event was ended by signal 9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::filesystem::remove(received);
    StartDevices(2);
    const ProcessResult result = RunWatch({"--interval", "1", "--exec", c.command}, [&] {
      if (!AwaitLineCount(2)) return;
      StartDevices(sim::MakeDevices(1, kFirstDeviceAddress));
      AwaitLineCount(3);
    });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
    const auto lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_EQ(Untimed(lines[2])["event"], "gone");
    if (c.err.empty()) {
      EXPECT_EQ(tests::ReadAll(received), result.out);
    }
  }
}

// A scan that cannot use the network is an event of its own, which changes
// nothing; the watch scans on and finds the devices once it can.
TEST_F(CliWatchTest, TellsScansThatCouldNotUseTheNetworkAndGoesOn) {
  SKIP_UNDER_A_RUNNER();
  StartDevices(1);
  UdpSocket blocker;  // another program on the tool's port
  ASSERT_TRUE(blocker.Open() && blocker.Bind({0, 8011})) << LastSocketError();
  const ProcessResult result = RunWatch({"--interval", "1"}, [&] {
    if (!AwaitLineCount(2)) return;
    blocker.Close();
    AwaitLines([](const Written& lines) {
      return !lines.empty() && Untimed(lines.back())["event"] == "appeared";
    });
  });
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto lines = Lines(result.out);
  ASSERT_GE(lines.size(), 3u) << result.out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(Untimed(lines[i]),
              nlohmann::ordered_json({{"event", "scan_failed"},
                                      {"reason",
                                       "Cannot listen on UDP port 8011: Address already in use "
                                       "through v0 (198.18.0.1/16)"}}));
  }
  EXPECT_EQ(Untimed(lines.back()),
            nlohmann::ordered_json({{"event", "appeared"}, {"device", FirstDevice()}}));
}

// Ctrl+C ends the wait between scans at once, however long it was to be.
TEST_F(CliWatchTest, InterruptedWhileWaitingEndsAtOnce) {
  SKIP_UNDER_A_RUNNER();
  StartDevices(1);
  const ProcessResult result = RunWatch({"--interval", "86400"}, [&] { AwaitLineCount(1); });
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(result.killed);
  EXPECT_EQ(Lines(result.out).size(), 1u) << result.out;
  EXPECT_EQ(Requests().size(), 2u) << "one scan of two passes";
}

// A scan Ctrl+C cuts short tells nothing: the devices it had no time to hear
// from would pass for changed or gone.
TEST_F(CliWatchTest, InterruptedWhileScanningTellsNothingOfThatScan) {
  SKIP_UNDER_A_RUNNER();
  StartDevices(2);
  const ProcessResult result = RunWatch(
      {"--interval", "1"},
      [&] {
        if (!AwaitLineCount(2)) return;
        // The next scan would find one device changed and the other missing.
        auto changed = sim::MakeDevices(1, kFirstDeviceAddress);
        changed[0].settings.serialNumber = "BM000009";
        StartDevices(changed);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Requests().empty() && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(Requests().empty()) << "the watch scans on";
      },
      true);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(Untimed(lines[0])["event"], "appeared");
  EXPECT_EQ(Untimed(lines[1])["event"], "appeared");
}

// The report goes where --report names, whatever stands there: through a
// link to the file it leads to, into a device as it is; a folder is refused.
TEST_F(CliTest, ApplyReportGoesThroughLinksAndDevicesAndNeverReplacesThem) {
  namespace fs = std::filesystem;
  StartDevices(1);
  const std::string plan =
      "MAC,SN,DHCP,STATIC IP\n"
      "02:00:00:00:00:01,BM000001,0,192.168.1.101\n";
  const std::string summary = "1 already as asked\n";
  struct Case {
    const char* name;
    // Prepares `dir`; returns the path for --report.
    std::function<fs::path(const fs::path& dir)> prepare;
    int exitCode;
    // What stderr says after the summary.
    std::function<std::string(const fs::path& dir)> complaint;
    // What must hold of `dir` after it.
    std::function<void(const fs::path& dir)> check;
  };
  fs::path device;
  const Case cases[] = {
      {"a link to a file",
       [](const fs::path& dir) {
         fs::create_directory(dir / "reports");
         std::ofstream(dir / "reports" / "report.json") << "{}\n";
         fs::create_symlink("reports/report.json", dir / "report.json");
         return dir / "report.json";
       },
       0, [](const fs::path&) { return std::string(); },
       [](const fs::path& dir) {
         EXPECT_EQ(tests::LinkTarget(dir / "report.json"), "reports/report.json");
         std::ifstream file(dir / "reports" / "report.json");
         const auto report = nlohmann::json::parse(file, nullptr, false);
         ASSERT_TRUE(report.contains("devices")) << report;
         ASSERT_EQ(report["devices"].size(), 1u);
         EXPECT_EQ(report["devices"][0]["mac"], "02:00:00:00:00:01");
         EXPECT_EQ(report["devices"][0]["result"], "already as asked");
       }},
      {"the full device",
       [&](const fs::path& dir) { return device = tests::DeviceNode(dir, "full"); }, 1,
       [&](const fs::path&) {
         return "Cannot write " + device.string() + ": No space left on device\n";
       },
       [&](const fs::path&) { EXPECT_TRUE(tests::IsDevice(device, "full")); }},
      {"a folder",
       [](const fs::path& dir) {
         fs::create_directories(dir / "report.json" / "inside");
         return dir / "report.json";
       },
       1,
       [](const fs::path& dir) {
         return "Cannot write " + (dir / "report.json").string() + ": it is a folder\n";
       },
       [](const fs::path& dir) { EXPECT_TRUE(fs::is_directory(dir / "report.json" / "inside")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tests::TempDir dir;
    const fs::path planPath = dir.Write("plan.csv", plan);
    const fs::path reportPath = c.prepare(dir.path());
    const ProcessResult result =
        RunCli({"apply", planPath.string(), "--dry-run", "--report", reportPath.string()});
    EXPECT_EQ(result.exitCode, c.exitCode);
    const std::string complaint = c.complaint(dir.path());
    const std::size_t words = complaint.find(": No space left on device");
    if (tests::RunsWindowsBuild() && words != std::string::npos) {
      // The system's words, whatever they are, on the line that names the file.
      EXPECT_THAT(result.err, testing::StartsWith(summary + complaint.substr(0, words + 2)));
      EXPECT_THAT(result.err, testing::EndsWith(".\n"));
    } else {
      EXPECT_EQ(result.err, summary + complaint);
    }
    c.check(dir.path());
  }
  EXPECT_EQ(SetRequestCount(Requests()), 0u);
}

}  // namespace
}  // namespace brindlemoor
