/*
 * Fixes the exact wording shown to users for refused cells, file failures, window notices, scan
 * progress and row conflicts. Each test builds the plain facts, passes them to the function that
 * words them and compares the whole string, so a changed space or punctuation mark fails. Any
 * rewording therefore has to be made here as well.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "res/cell_words.h"
#include "res/file_words.h"
#include "res/row_words.h"
#include "res/window_words.h"

namespace brindlemoor {
namespace {

// Only the length refusal uses the second number, the count of bytes found; the other cases leave
// it out and it is zero. An empty value is reported as "not 0" in the same sentence, without a
// special case.
TEST(CellWords, SayWhyAValueIsRefused) {
  struct Case {
    CellRefusal refusal;
    std::string words;
  };
  using enum CellRefusalReason;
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
  for (const Case& c : cases) EXPECT_EQ(CellRefusalWords(c.refusal), c.words);
}

TEST(CellWords, HelpTheCommandLineOptions) {
  EXPECT_EQ(SerialNumberHelp(), "Serial number, 8 bytes");
  // The example in the help has sixteen digits, two for each of the 8 bytes, and should stay a
  // value of the right length.
  EXPECT_EQ(SerialNumberHexHelp(),
            "Serial number as its 8 bytes of code page 936 in hex, like ffff414243444546");
  EXPECT_EQ(DhcpHelp(), "1 to take an address by DHCP, 0 for the static one");
  EXPECT_EQ(StaticIpHelp(), "Static IPv4 address");
  EXPECT_EQ(NewMacHelp(), "MAC address to give it, like 00:1A:2B:3C:4D:5E");
  EXPECT_EQ(PlanFileHelp(),
            "CSV or JSON file in the form scan writes: MAC says which device, SN, DHCP and STATIC "
            "IP what it is to become");
}

// The step picks the opening words, the path follows unchanged and the obstacle gives the cause
// after the colon. Only kSystemError takes its cause from the error code, so the other cases leave
// that empty. Those system messages come from the C library and differ between platforms, which is
// why the two cases that use them are left out on Windows.
TEST(FileWords, SayTheStepTheFileAndTheCause) {
  struct Case {
    FileFailure failure;
    std::string words;
  };
  using enum FileStep;
  using enum FileObstacle;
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
  // The mark ending "Format error！" is the full-width one, unlike the plain "!" in its neighbours,
  // and replacing it would break the comparison. A failed export carries the file failure's own
  // sentence as its detail, while CommandWords passes both of its texts through.
  const Case cases[] = {
      {WindowNotice::Of(kSelectDevice), "Select a device please!", ""},
      {WindowNotice::Of(kFormatError), "Format error！", ""},
      {WindowNotice::ExportFailed({FileStep::kWrite, "/tmp/d.csv", FileObstacle::kIsAFolder, {}}),
       "Export failed!", "Cannot write /tmp/d.csv: it is a folder"},
      {WindowNotice::CommandWords("Success!", "as sent"), "Success!", "as sent"},
  };
  for (const Case& c : cases) {
    const MessageWords words = NoticeWords(c.notice);
    EXPECT_EQ(words.text, c.text);
    EXPECT_EQ(words.detail, c.detail);
  }
}

// The age of the last reply is rounded to one decimal, 1.26 becoming 1.3. Without a value the line
// says that no reply has come, rather than showing an age of zero.
TEST(WindowWords, TellAScansProgress) {
  EXPECT_EQ(ScanProgressWords({1, 0, std::nullopt}),
            "Scanning: pass 1 of 2, 0 found, no reply yet");
  EXPECT_EQ(ScanProgressWords({2, 14, 1.26}),
            "Scanning: pass 2 of 2, 14 found, last reply 1.3 s ago");
}

// Facts with nothing set give an empty text, with no heading or blank line. The number closing
// each conflict counts further rows that are not listed.
TEST(RowWords, TheToolTipNamesTheAdapterThenTheSharedValues) {
  RowToolTipFacts facts;
  EXPECT_EQ(RowToolTipWords(facts), "");
  facts.adapter = "eth0 (192.168.1.5/24)";
  // The four conflicts cover the forms of the row list: one row is "row 4", two are "rows 4, 9",
  // and a remainder adds "and 40 more". The last has one listed row and one more, two in all, so
  // it takes the plural "rows 7 and 1 more".
  facts.shared = {{ConflictKind::kStaticAddress, {"4"}, 0},
                  {ConflictKind::kLiveAddress, {"4", "9"}, 0},
                  {ConflictKind::kSerialNumber, {"2", "3"}, 40},
                  {ConflictKind::kMac, {"7"}, 1}};
  EXPECT_EQ(RowToolTipWords(facts),
            "Found through adapter eth0 (192.168.1.5/24)\n"
            "Same static address as row 4\n"
            "Same live address as rows 4, 9\n"
            "Same serial number as rows 2, 3 and 40 more\n"
            "Same MAC as rows 7 and 1 more");
}

// The total leads and decides between "conflict" and "conflicts"; the kinds follow in the order
// given, here 1 + 2 = 3. A total of zero gives an empty text instead of "0 conflicts".
TEST(RowWords, TheConflictSummaryCountsEachKindByItsHeading) {
  EXPECT_EQ(ConflictSummary({0, {}}), "");
  EXPECT_EQ(ConflictSummary({1, {{"MAC", 1}}}), "1 conflict (MAC 1)");
  EXPECT_EQ(ConflictSummary({3, {{"SN", 1}, {"MAC", 2}}}), "3 conflicts (SN 1, MAC 2)");
}

}  // namespace
}  // namespace brindlemoor
