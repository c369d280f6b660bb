// Applying a plan when the answers to the settings go missing: the check
// scan after decides what became of each device, and says how it knew.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "exchange/change_recorder.h"
#include "exchange/notifier.h"
#include "plan/plan_application.h"
#include "plan/plan_file.h"
#include "res/apply_words.h"
#include "running_simulator.h"
#include "sim/device_simulator.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;

// Keeps a copy of each message, since a string_view need not outlive the call; the test then
// demands that there were none.
class CollectedNotices : public Notifier {
 public:
  void Notify(std::string_view message) override { texts.emplace_back(message); }
  std::vector<std::string> texts;
};

// Ignores the intents and keeps only the results, so the test can compare what was recorded with
// what the run itself returned.
class RecordedOutcomes : public ChangeRecorder {
 public:
  void Intent(const ChangeFacts&, Notifier&) override {}
  void Outcome(const ChangeFacts&, const ChangeResult& result, Notifier&) override {
    results.push_back(result);
  }
  std::vector<ChangeResult> results;
};

// Silences the simulator once the scan has found the devices, before any
// settings go out: a device that never answers them.
class SilenceBeforeSending : public ApplyProgress {
 public:
  // A null simulator turns the silencing off, so every case can pass the same kind of progress
  // object.
  explicit SilenceBeforeSending(sim::DeviceSimulator* simulator) : simulator_(simulator) {}
  void OnProgress(ApplyStage stage, std::size_t done, std::size_t) override {
    // Only a sending report with nothing done yet triggers the stop. Stopping earlier would keep
    // the scan from finding the device, and the case would no longer be about lost answers.
    if (simulator_ && stage == ApplyStage::kSending && done == 0) simulator_->Stop();
  }

 private:
  sim::DeviceSimulator* simulator_;
};

// Runs one plan against three simulators: one that takes the settings but loses the replies, one
// that also does not keep them, and one that falls silent before they arrive. Each outcome is
// checked in the run's result, in the recorder and in the simulated device itself.
TEST(ApplyPlan, ALostAnswerIsSettledByTheCheckScan) {
  const auto devices = sim::MakeDevices(1, HostAddress(1));
  const sim::SimulatedDevice& device = devices[0];
  const std::string mac = device.settings.macAddress;
  const std::string dhcp = std::to_string(device.settings.dhcpMode);
  struct Case {
    const char* name;
    std::vector<std::string> faults;
    bool silencedBeforeSending;
    ApplyResult result;
    std::string why;
    ChangeStatus recorded;
    std::string serialAfter;
  };
  // In the first two cases the sender sees the same thing, no answer; only the serial number found
  // afterwards separates kChanged from kFailed. The third case has no later reading either, so its
  // reason can name no values.
  const Case cases[] = {
      {"answer lost, settings taken",
       {"lose-set-replies"},
       false,
       ApplyResult::kChanged,
       "no answer to the settings, but they took effect",
       ChangeStatus::kSuccess,
       "NEWSN001"},
      {"answer lost, settings kept",
       {"lose-set-replies", "forgetful=" + mac},
       false,
       ApplyResult::kFailed,
       "no answer; it reports SN " + device.settings.serialNumber + ", DHCP " + dhcp +
           ", STATIC IP " + device.settings.staticIp,
       ChangeStatus::kNoAnswer,
       device.settings.serialNumber},
      {"never answered",
       {},
       true,
       ApplyResult::kFailed,
       "no answer, before or after",
       ChangeStatus::kNoAnswer,
       device.settings.serialNumber},
  };
  // DHCP and the static IP repeat what the device already has, so the serial number is the only
  // value that can show whether the settings took effect.
  const Plan plan = ReadPlan(R"([{"mac": ")" + mac + R"(", "sn": "NEWSN001", "dhcp": )" + dhcp +
                             R"(, "static_ip": ")" + device.settings.staticIp + R"("}])");
  ASSERT_TRUE(plan.refusals.empty());
  for (const Case& c : cases) {
    sim::SimulatorOptions simulated;
    // The faults must be in the options before the simulator is built from them. AddFault returns
    // nothing when it accepts a fault, and a text otherwise.
    for (const std::string& fault : c.faults)
      ASSERT_EQ(sim::AddFault(fault, simulated.faults), std::nullopt) << fault;
    // Every case starts from the same unchanged device list, so NEWSN001 from the first case does
    // not carry over into the second.
    sim::DeviceSimulator simulator(simulated, devices);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;

    ApplyOptions options;
    options.timing.silence = 200ms;
    options.batch.silence = 200ms;
    RecordedOutcomes recorder;
    options.recorder = &recorder;
    CollectedNotices notices;
    SilenceBeforeSending silence(c.silencedBeforeSending ? &simulator : nullptr);
    const ApplyRun run = ApplyPlan(plan.devices, options, notices, kApplyWords, &silence);
    // In the silenced case this is the second Stop, so Stop has to tolerate being repeated.
    simulator.Stop();

    EXPECT_FALSE(run.networkFailure) << c.name;
    EXPECT_THAT(notices.texts, testing::IsEmpty()) << c.name;
    ASSERT_EQ(run.devices.size(), 1u) << c.name;
    EXPECT_EQ(run.devices[0].result, c.result) << c.name;
    EXPECT_EQ(ApplyWhyWords(run.devices[0]), c.why) << c.name;
    ASSERT_EQ(recorder.results.size(), 1u) << c.name;
    EXPECT_EQ(recorder.results[0].status, c.recorded) << c.name;
    // The recorder must give the same reason as the run, word for word.
    EXPECT_EQ(recorder.results[0].detail, c.why) << c.name;
    // Read from the simulator rather than from the run, so a wrong report cannot confirm itself.
    EXPECT_EQ(simulator.Devices()[0].settings.serialNumber, c.serialAfter) << c.name;
    // Each settings request went out as often as the batch allows.
    std::size_t setRequests = 0;
    for (const auto& request : simulator.Requests())
      setRequests += IsPacketOf(request.bytes, CMD_SET_CONFIG) ? 1 : 0;
    // Two requests mean the unanswered settings were sent once more. A simulator stopped
    // beforehand has received none, whatever was sent to it.
    EXPECT_EQ(setRequests, c.silencedBeforeSending ? 0u : 2u) << c.name;
  }
}

}  // namespace
}  // namespace brindlemoor
