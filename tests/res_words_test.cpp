#include <gtest/gtest.h>

#include <string>

#include "res/cell_words.h"

namespace brindlemoor {
namespace {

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
  EXPECT_EQ(SerialNumberHexHelp(),
            "Serial number as its 8 bytes of code page 936 in hex, like ffff414243444546");
  EXPECT_EQ(DhcpHelp(), "1 to take an address by DHCP, 0 for the static one");
  EXPECT_EQ(StaticIpHelp(), "Static IPv4 address");
  EXPECT_EQ(NewMacHelp(), "MAC address to give it, like 00:1A:2B:3C:4D:5E");
  EXPECT_EQ(PlanFileHelp(),
            "CSV or JSON file in the form scan writes: MAC says which device, SN, DHCP and STATIC "
            "IP what it is to become");
}

}  // namespace
}  // namespace brindlemoor
