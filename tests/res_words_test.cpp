/*
 * Holds the wording shown to the user to exact strings. Each test fills small structs of facts,
 * such as a refusal, a file failure or a scan's progress, passes them to a function that returns
 * text, and compares the whole result, so a changed space or comma fails. The tests share no state
 * and can run in any order. The paths and addresses are only data: no test here opens a file or
 * sends a packet.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "protocol/ipv4_text.h"
#include "res/cell_words.h"
#include "res/exchange_words.h"
#include "res/file_words.h"
#include "res/range_words.h"
#include "res/row_words.h"
#include "res/window_words.h"

namespace brindlemoor {
namespace {

TEST(CellWords, SayWhyAValueIsRefused) {
  struct Case {
    CellRefusal refusal;
    std::string words;
  };
  using enum CellRefusalReason;
  // The number after a length refusal is the length found, and it is printed even when it is 0.
  // The other reasons carry no number. Each text is a predicate without a subject, "must be 0 or
  // 1", so it reads as a sentence only after the name of the refused value.
  const Case cases[] = {
      {{kSerialNumberLength, 3}, "must be 8 bytes in code page 936, not 3"},
      {{kSerialNumberLength, 0}, "must be 8 bytes in code page 936, not 0"},
      {{kSerialNumberHoldsNul}, "must not hold a NUL byte"},
      {{kDhcpNotOnOrOff}, "must be 0 or 1"},
      {{kNotIpv4Address}, "is not an IPv4 address"},
      {{kMacNotInForm},
       "must be six two-digit hexadecimal numbers joined by colons, like 00:1A:2B:3C:4D:5E"},
      {{kNotCodePage936}, "holds a character that code page 936 cannot represent"},
      {{kNotHexPairs}, "must be pairs of hexadecimal digits, one pair per byte"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each wrong text, and the
  // two strings it prints tell which case failed.
  for (const Case& c : cases) EXPECT_EQ(CellRefusalWords(c.refusal), c.words);
}

TEST(CellWords, HelpTheCommandLineOptions) {
  EXPECT_EQ(SerialNumberHelp(), "Serial number, 8 bytes");
  // The example in the help has to agree with the length it states: 16 hex digits at two per byte
  // make 8 bytes.
  EXPECT_EQ(SerialNumberHexHelp(),
            "Serial number as its 8 bytes of code page 936 in hex, like ffff414243444546");
  EXPECT_EQ(DhcpHelp(), "1 to take an address by DHCP, 0 for the static one");
  EXPECT_EQ(StaticIpHelp(), "Static IPv4 address");
  EXPECT_EQ(NewMacHelp(), "MAC address to give it, like 00:1A:2B:3C:4D:5E");
  EXPECT_EQ(PlanFileHelp(),
            "CSV or JSON file in the form scan writes: MAC says which device, SN, DHCP and STATIC "
            "IP what it is to become");
}

TEST(FileWords, SayTheStepTheFileAndTheCause) {
  struct Case {
    FileFailure failure;
    std::string words;
  };
  using enum FileStep;
  using enum FileObstacle;
  // The step gives the opening ("Cannot write", "Cannot create a file in", "Cannot replace") and
  // the obstacle gives the cause after the colon. The error code stays empty except with
  // kSystemError, where the cause is the system's own message for it. Those two cases are left out
  // on Windows because the text for an errno value depends on the platform's library.
  const Case cases[] = {
      {{kWrite, "/tmp/a.csv", kIsAFolder, {}}, "Cannot write /tmp/a.csv: it is a folder"},
      {{kWrite, "/tmp/s", kIsASocket, {}}, "Cannot write /tmp/s: it is a socket, not a file"},
      {{kWrite, "/tmp/p", kNoPipeReader, {}},
       "Cannot write /tmp/p: nothing reads from this named pipe"},
      {{kWrite, "C:\\a.csv", kLinkToNothing, {}},
       "Cannot write C:\\a.csv: it is a link to nothing that exists"},
      {{kCreateIn, "/tmp/gone", kFolderMissing, {}},
       "Cannot create a file in /tmp/gone: the folder does not exist"},
      {{kCreateIn, "/tmp/a.txt", kNotAFolder, {}},
       "Cannot create a file in /tmp/a.txt: it is not a folder"},
      {{kCreateIn, "/proc", kFolderTakesNoFiles, {}},
       "Cannot create a file in /proc: the folder does not take new files"},
#ifndef _WIN32
      {{kWrite, "/dev/full", kSystemError, {ENOSPC, std::generic_category()}},
       "Cannot write /dev/full: No space left on device"},
      {{kReplace, "/tmp/a.csv", kSystemError, {EACCES, std::generic_category()}},
       "Cannot replace /tmp/a.csv: Permission denied"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(FileFailureWords(c.failure), c.words);
}

TEST(WindowWords, WordEachNotice) {
  struct Case {
    WindowNotice notice;
    std::string text;
    std::string detail;
  };
  using enum WindowNotice::Kind;
  // The mark that ends "Format error！" is the full-width one, not ASCII, and the comparison is
  // byte for byte, so an ordinary "!" would fail. Notices that wrap a file failure carry its full
  // sentence as the detail; the setting notice does so even for a failed read.
  const Case cases[] = {
      {WindowNotice::Of(kSelectDevice), "Select a device please!", ""},
      {WindowNotice::Of(kFormatError), "Format error！", ""},
      {WindowNotice::ExportFailed({FileStep::kWrite, "/tmp/d.csv", FileObstacle::kIsAFolder, {}}),
       "Export failed!", "Cannot write /tmp/d.csv: it is a folder"},
      {WindowNotice::SettingNotSaved(
           {FileStep::kRead, "/etc/b/config.ini", FileObstacle::kIsAFolder, {}}),
       "The setting holds until the window closes, but it was not saved!",
       "Cannot read /etc/b/config.ini: it is a folder"},
      {WindowNotice::CommandWords("Success!", "as sent"), "Success!", "as sent"},
  };
  for (const Case& c : cases) {
    const MessageWords words = NoticeWords(c.notice);
    EXPECT_EQ(words.text, c.text);
    EXPECT_EQ(words.detail, c.detail);
  }
}

TEST(WindowWords, TellAScansProgress) {
  EXPECT_EQ(ScanProgressWords({1, 0, std::nullopt}),
            "Scanning: pass 1 of 2, 0 found, no reply yet");
  // The seconds since the last reply are rounded to one decimal: 1.26 becomes 1.3. Without a value
  // the text says "no reply yet", whatever the count of devices found.
  EXPECT_EQ(ScanProgressWords({2, 14, 1.26}),
            "Scanning: pass 2 of 2, 14 found, last reply 1.3 s ago");
  // The last two numbers are the range requests sent and their total. The cases above leave them
  // out, and then the text has no part about ranges.
  EXPECT_EQ(ScanProgressWords({1, 3, std::nullopt, 1200, 65534}),
            "Scanning: pass 1 of 2, 1200/65534 range requests, 3 found, no reply yet");
}

TEST(RowWords, TheToolTipNamesTheAdapterThenTheSharedValues) {
  RowToolTipFacts facts;
  EXPECT_EQ(RowToolTipWords(facts), "");
  facts.adapter = "eth0 (192.168.1.5/24)";
  // Each entry holds the kind of conflict, the rows to list by name, and how many further rows are
  // only counted.
  facts.shared = {{ConflictKind::kStaticAddress, {"4"}, 0},
                  {ConflictKind::kLiveAddress, {"4", "9"}, 0},
                  {ConflictKind::kSerialNumber, {"2", "3"}, 40},
                  {ConflictKind::kMac, {"7"}, 1}};
  // Singular or plural follows listed and counted rows together: {"4"} with 0 more gives "row 4",
  // while {"7"} with 1 more makes two and gives "rows 7 and 1 more". Line breaks stand between the
  // lines, with none after the last.
  EXPECT_EQ(RowToolTipWords(facts),
            "Found through adapter eth0 (192.168.1.5/24)\n"
            "Same static address as row 4\n"
            "Same live address as rows 4, 9\n"
            "Same serial number as rows 2, 3 and 40 more\n"
            "Same MAC as rows 7 and 1 more");
}

TEST(RowWords, TheToolTipOfARowFoundThroughARangeNamesIt) {
  RowToolTipFacts facts;
  facts.adapter = "wan (198.51.100.2/24)";
  facts.range = "10.77.0.0/24";
  // With a range set, the range comes first and the adapter moves behind "out of", still on one
  // line.
  EXPECT_EQ(RowToolTipWords(facts),
            "Found through range 10.77.0.0/24, out of adapter wan (198.51.100.2/24)");
}

// What a scan tells of the ranges it did not ask: those it could not read
// (the window's, from its configuration) and those no route leads to.
TEST(RangeWords, SayWhyARangeWasNotAsked) {
  // Builds a refused reading with just the fields its fault needs: address and kind matter to
  // kNotAHost, size to kTooLarge. The kTooLarge case spells out the default address and kind only
  // to reach size, the last parameter.
  const auto unread = [](std::string text, RangeFault fault, std::string_view address = "",
                         TargetKind kind = TargetKind::kRouted, std::uint64_t size = 0) {
    RangeReading reading;
    reading.fault = fault;
    reading.address = ParseIpv4Text(address).value_or(0);
    reading.kind = kind;
    reading.size = size;
    return UnreadRange{std::move(text), reading};
  };
  CommandFacts facts{CommandKind::kScan};
  facts.unreadRanges = {
      unread("10.77", RangeFault::kUnreadable),
      unread("10.77.0.9-10.77.0.1", RangeFault::kReversed),
      unread("10.0.0.0/8", RangeFault::kTooLarge, "", TargetKind::kRouted, 16777214),
      unread("0.0.0.0/24", RangeFault::kNotAHost, "0.0.0.1", TargetKind::kThisNetwork),
      unread("240.0.0.0/24", RangeFault::kNotAHost, "240.0.0.1", TargetKind::kReserved),
      unread("255.255.255.255", RangeFault::kNotAHost, "255.255.255.255",
             TargetKind::kLimitedBroadcast),
  };
  // The range without a route is reported as a trouble, not as an unread range, and its sentence
  // follows theirs in the same detail, joined by "; " with no separator at the end.
  facts.troubles = {{WayStage::kNoRoute, 0, std::nullopt, "203.0.113.0/28", false}};
  EXPECT_EQ(CommandDetail(facts),
            "10.77 is not an address range (ADDRESS, FIRST-LAST or ADDRESS/PREFIX in dotted "
            "decimal, like 10.77.0.5, 10.80.1.5-10.80.1.40 or 10.77.0.0/24): it was not scanned; "
            "10.77.0.9-10.77.0.1 is not an address range: its first address comes after its "
            "last: it was not scanned; "
            "10.0.0.0/8 holds 16777214 addresses, more than the 65536 of a /16: it was not "
            "scanned; "
            "0.0.0.0/24 holds 0.0.0.1, an address of 0.0.0.0/8, which stands for this network, "
            "which no single device answers at: it was not scanned; "
            "240.0.0.0/24 holds 240.0.0.1, an address of the reserved block 240.0.0.0/4, which "
            "no single device answers at: it was not scanned; "
            "255.255.255.255 holds 255.255.255.255, the limited broadcast address, which no "
            "single device answers at: it was not scanned; "
            "No route leads to range 203.0.113.0/28: it was not scanned");
}

// The first number is the total and picks "conflict" or "conflicts"; in these cases it equals the
// sum of the counts by heading, as 3 = 1 + 2. A total of 0 gives an empty text rather than "0
// conflicts".
TEST(RowWords, TheConflictSummaryCountsEachKindByItsHeading) {
  EXPECT_EQ(ConflictSummary({0, {}}), "");
  EXPECT_EQ(ConflictSummary({1, {{"MAC", 1}}}), "1 conflict (MAC 1)");
  EXPECT_EQ(ConflictSummary({3, {{"SN", 1}, {"MAC", 2}}}), "3 conflicts (SN 1, MAC 2)");
}

}  // namespace
}  // namespace brindlemoor
