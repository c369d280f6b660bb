// The audit log: what a line holds, and how lines reach the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "audit/audit_file.h"
#include "audit/audit_line.h"
#include "audit/audit_log.h"
#include "res/messages.h"
#include "tests/recording_notifier.h"
#include "tests/temp_dir.h"

namespace brindlemoor {
namespace {

using namespace std::chrono;
using tests::ReadAll;
using tests::TempDir;
using tests::Utf8;

// Newlines are dropped, and one at the very end adds no empty entry: "a\nb\n" gives two lines. A
// last line without its newline counts as well, so the result does not show whether the text ended
// in one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Fixed values, so that expected lines can be written out whole. Cases that need another user or
// program copy the remaining members from here.
const AuditStamp kStamp{"2026-03-01T08:09:10.123Z", "ops", "bench-pc", AuditProgram::kCli};

// The whole text is compared, not parsed JSON, which also pins the order of the keys, the spacing,
// the escapes and the newline at the end.
TEST(AuditLine, HoldsTheStampTheFactsAndTheOutcome) {
  struct Case {
    const char* name;
    AuditStamp stamp;
    // Filled in the order action, adapter, target, MAC, values before, values after. An empty
    // adapter is written as null; a missing MAC makes both mac and mac_hex null.
    ChangeFacts facts;
    std::optional<ChangeResult> result;  // none: the intent
    // Held without its newline, which the comparison adds.
    std::string line;
  };
  // A _hex field spells the raw bytes in lowercase, two digits each: AB12CD34 becomes
  // 4142313243443334. It keeps what the decoded text loses: in the third case the byte FF is shown
  // as a replacement character, while sn_hex still ends in ff.
  const Case cases[] = {
      {"a set from the command line, before it is sent",
       kStamp,
       {ChangeAction::kSet, "", "198.18.1.1", "00:11:22:33:44:55", std::nullopt,
        SettingsValues{"AB12CD34", "0", "192.168.1.10"}},
       std::nullopt,
       R"j({"time":"2026-03-01T08:09:10.123Z","user":"ops","computer":"bench-pc",)j"
       R"j("program":"cli","event":"intent","action":"set","adapter":null,)j"
       R"j("target":"198.18.1.1","mac":"00:11:22:33:44:55",)j"
       R"j("mac_hex":"30303a31313a32323a33333a34343a3535","before":null,)j"
       R"j("after":{"sn":"AB12CD34","sn_hex":"4142313243443334","dhcp":"0",)j"
       R"j("static_ip":"192.168.1.10","static_ip_hex":"3139322e3136382e312e3130"}})j"},
      {"a reboot from the window without a MAC",
       {kStamp.time, kStamp.user, kStamp.computer, AuditProgram::kWindow},
       {ChangeAction::kReboot, "eth0 (198.18.0.1/16)", "198.18.1.2", std::nullopt, std::nullopt,
        std::nullopt},
       ChangeResult{ChangeStatus::kNoAnswer, ""},
       R"j({"time":"2026-03-01T08:09:10.123Z","user":"ops","computer":"bench-pc",)j"
       R"j("program":"window","event":"outcome","action":"reboot",)j"
       R"j("adapter":"eth0 (198.18.0.1/16)","target":"198.18.1.2","mac":null,"mac_hex":null,)j"
       R"j("before":null,"after":null,"status":"no answer","detail":""})j"},
      // 设备一二 in code page 936, then a byte it does not define; a tab
      // and a C1 character in the detail.
      {"device texts decoded with their exact bytes, control characters escaped",
       kStamp,
       {ChangeAction::kApply, "", "198.18.1.3", "\xC9\xE8\xB1\xB8",
        SettingsValues{"\xD2\xBB\xB6\xFE\xFF", "1", "10.0.0.5"},
        SettingsValues{"SN", "0", "10.0.0.6"}},
       ChangeResult{ChangeStatus::kNotVerified, "said\tsuccess \xC2\x85"},
       R"j({"time":"2026-03-01T08:09:10.123Z","user":"ops","computer":"bench-pc",)j"
       R"j("program":"cli","event":"outcome","action":"apply","adapter":null,)j"
       R"j("target":"198.18.1.3","mac":"设备","mac_hex":"c9e8b1b8",)j"
       R"j("before":{"sn":"一二�","sn_hex":"d2bbb6feff","dhcp":"1",)j"
       R"j("static_ip":"10.0.0.5","static_ip_hex":"31302e302e302e35"},)j"
       R"j("after":{"sn":"SN","sn_hex":"534e","dhcp":"0",)j"
       R"j("static_ip":"10.0.0.6","static_ip_hex":"31302e302e302e36"},)j"
       R"j("status":"not verified","detail":"said\tsuccess \u0085"})j"},
      {"a user name that is not UTF-8",
       {kStamp.time, "op\xFF", kStamp.computer, AuditProgram::kCli},
       {ChangeAction::kReboot, "", "198.18.1.2", std::nullopt, std::nullopt, std::nullopt},
       ChangeResult{ChangeStatus::kInterrupted, ""},
       R"j({"time":"2026-03-01T08:09:10.123Z","user":"op�","computer":"bench-pc",)j"
       R"j("program":"cli","event":"outcome","action":"reboot","adapter":null,)j"
       R"j("target":"198.18.1.2","mac":null,"mac_hex":null,)j"
       R"j("before":null,"after":null,"status":"interrupted","detail":""})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Having a result or not picks the formatter. An intent line has no status or detail keys at
    // all, rather than null ones.
    const std::string line = c.result ? FormatOutcomeLine(c.stamp, c.facts, *c.result)
                                      : FormatIntentLine(c.stamp, c.facts);
    EXPECT_EQ(line, c.line + "\n");
  }
}

TEST(AuditLine, StatusWords) {
  const std::pair<ChangeStatus, const char*> cases[] = {
      {ChangeStatus::kSuccess, "success"},
      {ChangeStatus::kRefused, "refused"},
      {ChangeStatus::kNoAnswer, "no answer"},
      {ChangeStatus::kRefusedOrNoAnswer, "refused or no answer"},
      {ChangeStatus::kNotVerified, "not verified"},
      {ChangeStatus::kNotSent, "not sent"},
      {ChangeStatus::kInterrupted, "interrupted"},
  };
  for (const auto& [status, word] : cases) {
    // Default facts will do, since only the status is looked at. Parsing keeps this test
    // independent of the layout pinned above.
    const auto line = nlohmann::json::parse(FormatOutcomeLine(kStamp, {}, {status, ""}));
    EXPECT_EQ(line["status"], word);
  }
}

// Anything below a millisecond is cut off, not rounded. The second case ends in 999 ms and 999 us;
// rounding up would carry it through the leap day to 2024-03-01T00:00:00.000Z. The last case shows
// that zero fields keep their full width.
TEST(AuditLine, TimeIsUtcToTheMillisecond) {
  const std::pair<system_clock::time_point, const char*> cases[] = {
      {sys_days{2026y / 3 / 1} + 8h + 9min + 10s + 123ms, "2026-03-01T08:09:10.123Z"},
      {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999ms + 999us, "2024-02-29T23:59:59.999Z"},
      {sys_days{2000y / 1 / 1}, "2000-01-01T00:00:00.000Z"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(UtcTimestamp(time), text);
}

// The smallest useful facts: no adapter, MAC or settings. The file tests share them because they
// look at how lines arrive, not at what they hold.
const ChangeFacts kReboot{ChangeAction::kReboot, "",           "198.18.1.2",
                          std::nullopt,          std::nullopt, std::nullopt};

TEST(AuditFile, AppendsToWhatTheFileHeld) {
  const TempDir folder;
  const auto path = folder.Write("audit.jsonl", "{\"earlier\":1}\n");
  AuditLog log(AuditProgram::kCli, AppendToFile(Utf8(path)), messages::AuditLogUnwritable);
  RecordingNotifier notifier;
  log.Intent(kReboot, notifier);
  log.Outcome(kReboot, {ChangeStatus::kSuccess, ""}, notifier);

  const auto lines = Lines(ReadAll(path));
  // Stops the test on any other count, since the lines are indexed below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "{\"earlier\":1}");
  EXPECT_EQ(nlohmann::json::parse(lines[1])["event"], "intent");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["event"], "outcome");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["status"], "success");
  // The notifier hears only of trouble; lines that were written are not announced.
  EXPECT_TRUE(notifier.messages.empty());
}

#ifdef __linux__
TEST(AuditFile, ANewFileIsReadableByItsOwnerAlone) {
  const TempDir folder;
  const auto path = folder.path() / "audit.jsonl";
  // Whatever the umask would leave.
  const mode_t umaskBefore = umask(0);
  AuditLog log(AuditProgram::kCli, AppendToFile(Utf8(path)), messages::AuditLogUnwritable);
  RecordingNotifier notifier;
  log.Intent(kReboot, notifier);
  // Put back before the first assertion: the umask belongs to the whole process, and a failing
  // ASSERT leaves the test at once, which would pass the 0 on to later tests.
  umask(umaskBefore);
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask drops the file type, which st_mode holds beside the permission bits.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}
#endif

// Each log stands for a program of its own: nothing but the file orders
// their lines.
TEST(AuditFile, LinesOfLogsWritingAtOnceNeverMix) {
  const TempDir folder;
  const auto path = folder.path() / "audit.jsonl";
  constexpr int kWriters = 4;
  constexpr int kLinesEach = 300;
  // Long enough that a line written in pieces would show it.
  const ChangeFacts facts{ChangeAction::kSet, std::string(3000, 'a'),
                          "198.18.1.1",       "mac",
                          std::nullopt,       SettingsValues{"SN", "1", "10.0.0.1"}};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // Each thread has a log and a notifier of its own. The path and the facts are captured by
    // reference, which holds because they are only read and the threads are joined before they go
    // out of scope.
    writers.emplace_back([&] {
      AuditLog log(AuditProgram::kCli, AppendToFile(Utf8(path)), messages::AuditLogUnwritable);
      RecordingNotifier notifier;
      for (int i = 0; i < kLinesEach; ++i) log.Intent(facts, notifier);
    });
  }
  for (auto& writer : writers) writer.join();
  const auto lines = Lines(ReadAll(path));
  // 4 writers with 300 lines each must leave 1200. Fewer would mean that lines were overwritten or
  // lost.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kWriters * kLinesEach));
  for (const std::string& line : lines) {
    // The count alone is not enough: pieces of two lines could mix and still leave the right
    // number of newlines, but the result would hardly parse as JSON.
    ASSERT_TRUE(nlohmann::json::accept(line)) << line.substr(0, 200);
  }
}

TEST(AuditFile, AFileThatCannotBeWrittenIsToldOnceAndTheCallsGoOn) {
  const TempDir folder;
  struct Case {
    const char* name;
    std::filesystem::path path;
  };
  const Case cases[] = {
      {"a folder that does not exist", folder.path() / "missing" / "audit.jsonl"},
      {"a folder in place of the file", folder.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new log for each case, because the notice is given once per log.
    AuditLog log(AuditProgram::kCli, AppendToFile(Utf8(c.path)), messages::AuditLogUnwritable);
    RecordingNotifier notifier;
    log.Intent(kReboot, notifier);
    log.Outcome(kReboot, {ChangeStatus::kSuccess, ""}, notifier);
    log.Intent(kReboot, notifier);
    // Three calls, all failing, yet a single message: the second and third neither repeat it nor
    // stop the caller.
    ASSERT_EQ(notifier.messages.size(), 1u);
    // Only the beginning is compared, since the reason after the path depends on what went wrong.
    EXPECT_THAT(notifier.messages[0],
                testing::StartsWith("Changes are not being recorded in the audit log (Cannot "
                                    "open " +
                                    Utf8(c.path) + ": "));
    // A missing parent folder is reported, not created.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
  }
}

}  // namespace
}  // namespace brindlemoor
