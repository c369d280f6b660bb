// The command line keeps its audit log: the real binary against simulated
// devices, in a network of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "process_runner.h"
#include "tests/running_simulator.h"
#include "tests/temp_dir.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::HasSubstr;
using tests::ProcessResult;
using tests::ReadAll;
using tests::TempDir;

constexpr char kNobody[] = "198.18.0.99";  // on the network, but nobody's

// Keeps the lines in order, which ExpectChange relies on to find the intent before the outcome.
// Text without a JSON line gives an empty vector, which ExpectChange then rejects by its count.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!json::accept(line)) continue;  // the command's own messages, on stderr
    lines.push_back(json::parse(line));
  }
  return lines;
}

// Two lower-case digits for each byte, high half first: "AB" is 0x41 0x42 and gives "4142".
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // A plain char may be signed, and a negative one would index before the start of the table.
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::string UserName() { return getpwuid(geteuid())->pw_name; }
std::string HostName() {
  char name[256] = {};
  // One byte is held back so that the zeroed array still ends the name if gethostname cuts it
  // short.
  gethostname(name, sizeof name - 1);
  return name;
}

// Each test runs the command line against a simulator and reads back the log it wrote. GoogleTest
// builds a new fixture for every test, so folders, devices and the count of requests start afresh.
class AuditLogTest : public testing::Test {
 protected:
  // The tool run with a state folder of the test's own, so that its usual
  // log lands there, and with the short silence of the command-line tests.
  ProcessResult Run(std::vector<std::string> arguments) const {
    // Both inserts go to the front, so the later one ends up first: env, the variable, the
    // program, then these options, then the test's own arguments.
    arguments.insert(arguments.begin(), tests::kShortSilence.begin(), tests::kShortSilence.end());
    // Going through env sets the variable for the child alone and leaves the test's own
    // environment as it is.
    arguments.insert(
        arguments.begin(),
        {"/usr/bin/env", "XDG_STATE_HOME=" + tests::Utf8(state.path()), BRINDLEMOOR_CLI});
    return tests::RunProcess(arguments);
  }
  std::filesystem::path UsualLog() const { return state.path() / "brindlemoor" / "audit.jsonl"; }
  std::filesystem::path NamedLog() const { return folder.path() / "changes.jsonl"; }

  // Returns a copy, so what a test took before a command keeps the old values whatever the command
  // changes.
  DeviceRecord Device(std::size_t i) { return simulator->Devices()[i].settings; }

  // The intent and outcome lines of one change, with what they must share.
  static void ExpectChange(const std::vector<json>& lines, const json& facts,
                           const std::string& status) {
    // Guards the indexing below. An ASSERT returns from this helper only, so the calling test goes
    // on after a failure here.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "intent");
    EXPECT_EQ(lines[1]["event"], "outcome");
    // The intent must lack the key altogether; a null status would fail too.
    EXPECT_FALSE(lines[0].contains("status"));
    EXPECT_EQ(lines[1]["status"], status);
    for (const json& line : lines) {
      EXPECT_EQ(line["program"], "cli");
      EXPECT_EQ(line["user"], UserName());
      EXPECT_EQ(line["computer"], HostName());
      EXPECT_THAT(line["time"].get<std::string>(),
                  testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}"
                                        "\\.[0-9]{3}Z"));
      // Compares only the keys a case lists, so a case can leave out what it does not check. A
      // nullptr in the facts stands for a JSON null.
      for (const auto& [key, value] : facts.items()) EXPECT_EQ(line[key], value) << key;
    }
  }

  // The usual log goes under this folder, while plans and named logs go under the other, so a log
  // in the wrong place shows.
  TempDir state;
  TempDir folder;
  RunningSimulator simulator{3, 200ms};
};

TEST_F(AuditLogTest, SetAndRebootLeaveTheirIntentAndOutcome) {
  const std::string mac = Device(0).macAddress;
  // The log holds each text beside its bytes in hex, and dhcp as a string. The serial number's hex
  // is spelled out here, so it is checked without relying on Hex.
  const json sent = {{"sn", "AB12CD34"},
                     {"sn_hex", "4142313243443334"},
                     {"dhcp", "0"},
                     {"static_ip", "192.168.1.10"},
                     {"static_ip_hex", Hex("192.168.1.10")}};
  const std::vector<std::string> setValues = {"--sn",        "AB12CD34",     "--dhcp", "0",
                                              "--static-ip", "192.168.1.10", "--mac",  mac};
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    json facts;
    std::string status;
  };
  // Only the target differs between the two set cases, so the difference in outcome comes from who
  // answers there.
  const auto set = [&](const std::string& target) {
    std::vector<std::string> arguments{"set", "--target", target};
    arguments.insert(arguments.end(), setValues.begin(), setValues.end());
    return arguments;
  };
  // A change nobody answers still leaves both lines. For set its status cannot tell a refusal from
  // silence, while for reboot it says just "no answer". A set by address records no earlier
  // values, so before is null, and a reboot has neither before nor after.
  const Case cases[] = {
      {"set accepted",
       set("198.18.1.1"),
       0,
       {{"action", "set"},
        {"adapter", nullptr},
        {"target", "198.18.1.1"},
        {"mac", mac},
        {"mac_hex", Hex(mac)},
        {"before", nullptr},
        {"after", sent}},
       "success"},
      {"set nobody answers",
       set(kNobody),
       1,
       {{"action", "set"}, {"target", kNobody}, {"mac", mac}, {"after", sent}},
       "refused or no answer"},
      {"reboot of a device named by its MAC",
       {"reboot", "--target", "198.18.1.2", "--mac", Device(1).macAddress},
       0,
       {{"action", "reboot"},
        {"target", "198.18.1.2"},
        {"mac", Device(1).macAddress},
        {"before", nullptr},
        {"after", nullptr}},
       "success"},
      {"reboot nobody answers",
       {"reboot", "--target", kNobody},
       1,
       {{"action", "reboot"}, {"target", kNobody}, {"mac", nullptr}, {"mac_hex", nullptr}},
       "no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a log, so the two lines counted are its own. For the first case
    // there is nothing to remove, which remove() reports by returning false, not by throwing.
    std::filesystem::remove(NamedLog());
    std::vector<std::string> arguments = c.arguments;
    // Position 1 is just after the command's name, giving "set --audit-log", the path, then
    // "--target".
    arguments.insert(arguments.begin() + 1, {"--audit-log", tests::Utf8(NamedLog())});
    const ProcessResult result = Run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    ExpectChange(JsonLines(ReadAll(NamedLog())), c.facts, c.status);
    // A named log takes the place of the usual one and is not kept in addition to it.
    EXPECT_FALSE(std::filesystem::exists(UsualLog()));
  }
}

TEST_F(AuditLogTest, ApplyRecordsEachDeviceItSendsWithItsValuesBeforeAndAfter) {
  // The first device gets new values, the second has them already.
  const DeviceRecord changed = Device(0);
  const DeviceRecord unchanged = Device(1);
  const auto plan = folder.Write(
      "plan.csv", "MAC,SN,DHCP,STATIC IP\n" + changed.macAddress + ",NEWSN001,1,10.0.0.5\n" +
                      unchanged.macAddress + "," + unchanged.serialNumber + "," +
                      std::to_string(unchanged.dhcpMode) + "," + unchanged.staticIp + "\n");
  const ProcessResult result = Run({"apply", tests::Utf8(plan)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Two lines for a plan of two devices: the unchanged one leaves none. The before values come
  // from the record copied ahead of the run, the after values from the plan's row. Unlike a set by
  // address, apply fills in adapter and before.
  ExpectChange(JsonLines(ReadAll(UsualLog())),
               {{"action", "apply"},
                {"adapter", "v0 (198.18.0.1/16)"},
                {"target", "198.18.1.1"},
                {"mac", changed.macAddress},
                {"before",
                 {{"sn", changed.serialNumber},
                  {"sn_hex", Hex(changed.serialNumber)},
                  {"dhcp", std::to_string(changed.dhcpMode)},
                  {"static_ip", changed.staticIp},
                  {"static_ip_hex", Hex(changed.staticIp)}}},
                {"after",
                 {{"sn", "NEWSN001"},
                  {"sn_hex", Hex("NEWSN001")},
                  {"dhcp", "1"},
                  {"static_ip", "10.0.0.5"},
                  {"static_ip_hex", Hex("10.0.0.5")}}}},
               "success");
}

TEST_F(AuditLogTest, TheUsualPlaceIsMadeAndTheFileIsTheOwnersAlone) {
  const ProcessResult result = Run({"reboot", "--target", "198.18.1.1"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  ExpectChange(JsonLines(ReadAll(UsualLog())), {{"action", "reboot"}}, "success");
  // The word struct is needed because stat is also the name of the function called below.
  struct stat status {};
  ASSERT_EQ(stat(UsualLog().c_str(), &status), 0);
  // The mask drops the file type and keeps the permission bits; 0600 lets the owner read and write
  // and gives group and others nothing.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Recording is silent when it works; making the folder and file must not be announced.
  EXPECT_EQ(result.err, "");
}

TEST_F(AuditLogTest, StderrOrNowhereInsteadOfTheFile) {
  // Either before the command's name or after it.
  const ProcessResult toStderr = Run({"--audit-log", "-", "reboot", "--target", "198.18.1.1"});
  EXPECT_EQ(toStderr.exitCode, 0) << toStderr.err;
  ExpectChange(JsonLines(toStderr.err), {{"action", "reboot"}, {"target", "198.18.1.1"}},
               "success");
  const ProcessResult nowhere = Run({"reboot", "--target", "198.18.1.1", "--no-audit-log"});
  EXPECT_EQ(nowhere.exitCode, 0) << nowhere.err;
  EXPECT_EQ(nowhere.err, "");
  // Looks for the folder, not just the file: neither run may even have made the place for a log.
  EXPECT_FALSE(std::filesystem::exists(state.path() / "brindlemoor"));

  // Naming a log and asking for none contradict each other, so the command ends with code 2 before
  // it sends anything, as the count of requests confirms.
  const ProcessResult both =
      Run({"--audit-log", "-", "--no-audit-log", "reboot", "--target", "198.18.1.1"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(simulator->Requests().size(), 2u) << "only the first two reached a device";
}

TEST_F(AuditLogTest, ALogThatCannotBeWrittenIsSaidOnceAndTheCommandStillRuns) {
  // A missing parent folder fails for any user, even root, whom file permissions would not stop.
  // The folders of a named path are not created, unlike those of the usual place.
  const auto unwritable = folder.path() / "missing" / "audit.jsonl";
  const ProcessResult result =
      Run({"reboot", "--target", "198.18.1.1", "--audit-log", tests::Utf8(unwritable)});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Success"));
  // The whole of stderr is compared, so a second notice, say for the outcome after the intent,
  // would fail here.
  EXPECT_EQ(result.err, "Changes are not being recorded in the audit log (Cannot open " +
                            tests::Utf8(unwritable) +
                            ": No such file or directory); commands go on without it.\n");
  // The reboot went out exactly once: the failed log neither held it back nor repeated it.
  EXPECT_EQ(simulator->Requests().size(), 1u);
}

}  // namespace
}  // namespace brindlemoor
