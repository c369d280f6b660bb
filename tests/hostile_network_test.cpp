// The commands against devices on a faulty or hostile network: the simulator
// drops, repeats, cuts and disguises replies, adds junk around them or floods
// the tool with junk, and the tool must list exactly the devices that
// answered, report only what really happened, and end within its bound.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exchange/device_commands.h"
#include "protocol/ipv4_text.h"
#include "protocol/packet.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "sim/device_simulator.h"
#include "sim/fault_options.h"
#include "sim/junk_datagrams.h"
#include "tests/recording_notifier.h"
#include "tests/running_simulator.h"

namespace brindlemoor {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kDeviceCount = 8;
constexpr char kFirstDevice[] = "198.18.1.1";
// Addresses of the namespace that no simulated device answers from.
constexpr char kSpareAddress[] = "198.18.1.60";
constexpr char kStrangerAddress[] = "198.18.1.61";
constexpr char kNobody[] = "198.18.0.99";

// For the tests where the protocol's timing is not the point: no fault here
// delays an answer, and a device answers as soon as its thread runs, within
// tens of milliseconds on two busy cores built with sanitizers, so 100 ms of
// silence ends an exchange after its last answer and not before it.
constexpr ExchangeTiming kShortTiming{100ms, 3000ms};
// A scan is two passes, each within the overall bound; sanitizer builds get slack.
const auto kScanBound = 2 * kShortTiming.overallBound + 4s;

sim::FaultOptions Faults(const std::vector<std::string>& texts) {
  sim::FaultOptions faults;
  for (const std::string& text : texts) {
    const auto refusal = sim::AddFault(text, faults);
    EXPECT_FALSE(refusal) << text << ": " << *refusal;
  }
  return faults;
}

// `count` devices with these faults.
sim::SimulatorOptions FaultyDevices(const std::vector<std::string>& faults,
                                    std::size_t count = kDeviceCount) {
  sim::SimulatorOptions options;
  options.count = count;
  options.firstAddress = *ParseIpv4Text(kFirstDevice);
  options.rebootSilence = 500ms;
  options.faults = Faults(faults);
  return options;
}

// A row as the table should show it, without its sequence number.
using ShownRow = std::vector<std::string>;

ShownRow RowOf(const sim::SimulatedDevice& device) {
  const DeviceRecord& s = device.settings;
  return {s.serialNumber, std::to_string(s.dhcpMode), s.staticIp, s.macAddress,
          FormatIpv4(device.address)};
}

// Whether the devices answer again from kSpareAddress, where each is
// another row: the same MAC from another address.
bool AnswersAlsoFromSpare(const std::vector<std::string>& faults) {
  return std::find(faults.begin(), faults.end(), std::string("twice-from=") + kSpareAddress) !=
         faults.end();
}

// What tells rows apart: the MAC text and the address it answered from.
std::string DeviceOf(const ShownRow& row) { return row[3] + " " + row[4]; }

// The rows by device, checking that they are numbered in order.
std::map<std::string, ShownRow> ListedRows(const DeviceTable& table) {
  std::map<std::string, ShownRow> rows;
  for (std::size_t i = 0; i < table.RowCount(); ++i) {
    const auto& row = table.RowAt(i);
    EXPECT_EQ(row[kColumnSequence], std::to_string(i + 1));
    const ShownRow shown(row.begin() + 1, row.end());
    rows[DeviceOf(shown)] = shown;
  }
  return rows;
}

std::string FilledTo(std::string text, std::size_t width) {
  text.resize(width, '#');
  return text;
}

enum class Listed { kEveryDevice, kSomeDevices, kNoDevice };

struct ScanCase {
  const char* name;
  std::vector<std::string> faults;
  // What the row of a device that answered shows.
  std::function<ShownRow(const sim::SimulatedDevice&)> shown = RowOf;
  Listed listed = Listed::kEveryDevice;
};

void PrintTo(const ScanCase& test, std::ostream* out) { *out << test.name; }

class ScanUnderFaultTest : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanUnderFaultTest, ListsTheDevicesThatAnsweredAndNothingElse) {
  const ScanCase& test = GetParam();
  RunningSimulator simulator(FaultyDevices(test.faults));
  DeviceTable table;
  RecordingNotifier notifier;
  const auto start = Clock::now();
  const CommandOutcome outcome = DeviceCommands(table, notifier, kCommandWords, kShortTiming).Scan();
  const auto took = Clock::now() - start;

  std::map<std::string, ShownRow> expected;
  const bool alsoFromSpare = AnswersAlsoFromSpare(test.faults);
  for (const auto& device : simulator->Devices()) {
    ShownRow row = test.shown(device);
    expected[DeviceOf(row)] = row;
    if (alsoFromSpare) {
      row[4] = kSpareAddress;
      expected[DeviceOf(row)] = row;
    }
  }
  const auto listed = ListedRows(table);
  switch (test.listed) {
    case Listed::kEveryDevice:
      EXPECT_EQ(listed.size(), expected.size());
      break;
    case Listed::kSomeDevices:
      EXPECT_LE(listed.size(), expected.size());
      break;
    case Listed::kNoDevice:
      EXPECT_THAT(listed, testing::IsEmpty());
      break;
  }
  for (const auto& [mac, row] : listed) {
    EXPECT_THAT(mac, testing::Not(testing::StartsWith(sim::kPhantomMacPrefix)));
    const auto device = std::find_if(expected.begin(), expected.end(),
                                     [&](const auto& entry) { return entry.second == row; });
    EXPECT_NE(device, expected.end())
        << "a row no device answered with: " << testing::PrintToString(row);
  }
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_EQ(outcome.message, messages::DevicesFound(static_cast<unsigned>(table.RowCount())));
  EXPECT_THAT(notifier.messages, testing::IsEmpty());
  EXPECT_LT(took, kScanBound);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScanUnderFaultTest,
    testing::Values(
        ScanCase{"Duplicate", {"duplicate"}},
        // Its MAC from another address is another row, listed once however often it comes.
        ScanCase{"TwiceFromAnotherAddress", {std::string("twice-from=") + kSpareAddress}},
        ScanCase{"Junk", {"junk"}}, ScanCase{"Empty", {"empty"}},
        ScanCase{"Oversized", {"oversized"}},
        // Cut after the MAC text: the missing bytes read as the zeros they were.
        ScanCase{"ShortReplies", {"short"}},
        ScanCase{"FullWidthTexts",
                 {"full-width"},
                 [](const sim::SimulatedDevice& device) {
                   ShownRow row = RowOf(device);
                   row[0] = FilledTo(row[0], kSerialNumberField.width);
                   row[2] = FilledTo(row[2], kStaticIpField.width);
                   row[3] = FilledTo(row[3], kMacAddressField.width);
                   return row;
                 }},
        // The bytes are kept as they came, whatever they show as.
        ScanCase{"NonGbkTexts",
                 {"non-gbk"},
                 [](const sim::SimulatedDevice& device) {
                   ShownRow row = RowOf(device);
                   row[0] = "\xFF\x81" + row[0].substr(2);
                   return row;
                 }},
        ScanCase{"StrangerSetReply", {std::string("stranger-set-reply=") + kStrangerAddress}},
        ScanCase{"DropSome", {"drop=0.4"}, RowOf, Listed::kSomeDevices},
        ScanCase{"DropAll", {"drop=1"}, RowOf, Listed::kNoDevice},
        ScanCase{"AllAtOnce",
                 {"junk", "empty", "oversized", "duplicate", "short",
                  std::string("twice-from=") + kSpareAddress}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JunkFloodTest, EveryDeviceIsFoundAndTheJunkDoesNotStretchTheScan) {
  constexpr unsigned kRate = 100'000;
  constexpr std::size_t kDevices = 50;
  RunningSimulator simulator(FaultyDevices({"junk-flood=" + std::to_string(kRate)}, kDevices));
  DeviceTable table;
  RecordingNotifier notifier;
  DeviceCommands commands(table, notifier, kCommandWords);
  std::vector<ExchangeTimes> passes;
  commands.RecordExchangeTimes(&passes);
  const auto start = Clock::now();
  const CommandOutcome outcome = commands.Scan();
  const auto took = Clock::now() - start;
  const double rate = simulator->JunkFloodRate();
  const auto sent = simulator->JunkFloodSent();
  simulator->Stop();

  std::map<std::string, ShownRow> expected;
  for (const auto& device : simulator->Devices()) {
    expected[DeviceOf(RowOf(device))] = RowOf(device);
  }
  EXPECT_EQ(ListedRows(table), expected);
  EXPECT_EQ(outcome.message, messages::DevicesFound(kDevices));
  // Each pass ends a second after its last reply, not at its bound.
  ASSERT_EQ(passes.size(), 2u);
  std::chrono::duration<double> floor{0};
  for (const ExchangeTimes& pass : passes) {
    ASSERT_TRUE(pass.lastReply);
    EXPECT_LT(pass.ended - *pass.lastReply, ExchangeTiming{}.overallBound / 2);
    floor += *pass.lastReply - pass.sent + ExchangeTiming{}.silence;
  }
  EXPECT_GT(sent, 0u);
  const double seconds = std::chrono::duration<double>(took).count();
  std::printf(
      "junk flood: %llu datagrams at %.0f per second (asked for %u) during a %.3f s scan, "
      "floor %.3f s (%.3f x)\n",
      static_cast<unsigned long long>(sent), rate, kRate, seconds, floor.count(),
      seconds / floor.count());
  testing::Test::RecordProperty("junk_flood_rate", std::to_string(static_cast<long>(rate)));
  testing::Test::RecordProperty("scan_over_floor", std::to_string(seconds / floor.count()));
}

TEST(RowsFromFaultyRepliesTest, AreSentExactlyAsShownOrNotAtAll) {
  struct Case {
    const char* fault;
    std::string_view message;
  };
  const Case cases[] = {
      // Bytes code page 936 does not define travel back as they came.
      {"non-gbk", messages::kSuccess},
      // Texts without room for their NUL cannot be sent whole: nothing goes.
      {"full-width", messages::kFormatError},
  };
  for (const Case& c : cases) {
    RunningSimulator simulator(FaultyDevices({c.fault}, 1));
    DeviceTable table;
    RecordingNotifier notifier;
    DeviceCommands commands(table, notifier, kCommandWords, kShortTiming);
    commands.Scan();
    ASSERT_EQ(table.RowCount(), 1u) << c.fault;
    const auto shown = table.ReadRow(0).record;
    const auto requestsBefore = simulator->Requests().size();

    EXPECT_EQ(commands.SetConfig(table.ReadRow(0)).message, c.message) << c.fault;
    const auto requests = simulator->Requests();
    if (c.message == messages::kFormatError) {
      EXPECT_EQ(requests.size(), requestsBefore) << c.fault;
      continue;
    }
    ASSERT_EQ(requests.size(), requestsBefore + 1) << c.fault;
    const auto& sent = requests.back().bytes;
    ASSERT_EQ(sent.size(), kHeaderSize + kDeviceRecordSize) << c.fault;
    EXPECT_EQ(DecodeDeviceRecord(std::span<const std::uint8_t, kDeviceRecordSize>(
                  sent.data() + kHeaderSize, kDeviceRecordSize)),
              shown)
        << c.fault;
  }
}

enum class Command { kSet, kReboot };

struct CommandCase {
  const char* name;
  std::vector<std::string> faults;
  Command command;
  std::string target = kFirstDevice;
  // An edit of the row before the command: the settings a device refuses, say.
  std::function<void(DeviceTable&)> edit = [](DeviceTable&) {};
  std::string_view message;
  bool deviceTakesSettings = false;
};

void PrintTo(const CommandCase& test, std::ostream* out) { *out << test.name; }

void SettingsTheDeviceRefuses(DeviceTable& table) { table.SetCell(0, kColumnStaticIp, "abc"); }
void NewSettings(DeviceTable& table) { table.SetCell(0, kColumnSerialNumber, "NEWSN001"); }

class CommandUnderFaultTest : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandUnderFaultTest, ReportsWhatTheDeviceItselfAnswered) {
  const CommandCase& test = GetParam();
  RunningSimulator simulator(FaultyDevices(test.faults));
  const auto before = simulator->Devices();
  DeviceTable table;
  table.AddDeviceRow(before[0].settings, test.target);
  test.edit(table);
  RecordingNotifier notifier;
  DeviceCommands commands(table, notifier, kCommandWords, kShortTiming);
  const auto start = Clock::now();
  const CommandOutcome outcome = test.command == Command::kSet
                                     ? commands.SetConfig(table.ReadRow(0))
                                     : commands.Reboot(table.ReadRow(0));
  EXPECT_LT(Clock::now() - start, kShortTiming.overallBound + 2s);

  EXPECT_EQ(outcome.message, test.message);
  // The device's reboot answer adds its row at the spare address, and no
  // reply came from a device not listed yet.
  const bool spareRow = test.command == Command::kReboot && AnswersAlsoFromSpare(test.faults);
  EXPECT_EQ(table.RowCount(), spareRow ? 2u : 1u);
  const auto after = simulator->Devices();
  if (test.deviceTakesSettings) {
    EXPECT_EQ(after[0].settings, table.ReadRow(0).record);
  } else {
    EXPECT_EQ(after[0].settings, before[0].settings);
  }
  EXPECT_THAT(notifier.messages, testing::IsEmpty());
}

const std::string kStranger = std::string("stranger-set-reply=") + kStrangerAddress;

INSTANTIATE_TEST_SUITE_P(
    Faults, CommandUnderFaultTest,
    testing::Values(
        // A success from a third address counts for nothing.
        CommandCase{"SetRefusedDespiteStranger",
                    {kStranger},
                    Command::kSet,
                    kFirstDevice,
                    SettingsTheDeviceRefuses,
                    messages::kFail},
        CommandCase{"SetToNobodyDespiteStranger",
                    {kStranger},
                    Command::kSet,
                    kNobody,
                    NewSettings,
                    messages::kFail},
        CommandCase{"SetTakenBesideStranger",
                    {kStranger},
                    Command::kSet,
                    kFirstDevice,
                    NewSettings,
                    messages::kSuccess,
                    true},
        CommandCase{"SetThroughJunk",
                    {"junk", "empty", "oversized", "duplicate"},
                    Command::kSet,
                    kFirstDevice,
                    NewSettings,
                    messages::kSuccess,
                    true},
        // A refusal cut short reads as the zero it was.
        CommandCase{"SetRefusalCutShort",
                    {"short"},
                    Command::kSet,
                    kFirstDevice,
                    SettingsTheDeviceRefuses,
                    messages::kFail},
        CommandCase{"SetSuccessCutShort",
                    {"short"},
                    Command::kSet,
                    kFirstDevice,
                    NewSettings,
                    messages::kSuccess,
                    true},
        // The device took the settings, but nobody can tell: no success is claimed.
        CommandCase{"SetReplyLost",
                    {"drop=1"},
                    Command::kSet,
                    kFirstDevice,
                    NewSettings,
                    messages::kFail,
                    true},
        CommandCase{"RebootThroughJunk",
                    {"junk", "empty", "oversized", "duplicate"},
                    Command::kReboot,
                    kFirstDevice,
                    [](DeviceTable&) {},
                    messages::kRebootSuccess},
        CommandCase{"RebootAnsweredTwiceFromTwoAddresses",
                    {std::string("twice-from=") + kSpareAddress},
                    Command::kReboot,
                    kFirstDevice,
                    [](DeviceTable&) {},
                    messages::kRebootSuccess},
        CommandCase{"RebootReplyLost",
                    {"drop=1"},
                    Command::kReboot,
                    kFirstDevice,
                    [](DeviceTable&) {},
                    messages::kFail},
        CommandCase{"RebootOfNobodyAmidJunk",
                    {"junk"},
                    Command::kReboot,
                    kNobody,
                    [](DeviceTable&) {},
                    messages::kFail}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brindlemoor
