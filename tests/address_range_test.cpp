/*
 * Gives texts to ReadAddressRange together with one adapter's network and checks either the hosts
 * it read or the fault it reported. One table holds readable ranges with their first and last
 * host, the other holds refused texts with their fault and, where an address is no host, that
 * address and its kind. The last argument is the force flag, which lets a range past the size
 * limit through.
 */
#include "exchange/address_range.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "protocol/ipv4_text.h"

namespace brindlemoor {
namespace {

// A computer on 192.168.1.0/24 whose ranges reach networks behind routers.
std::vector<NetworkAdapter> OneLan() {
  NetworkAdapter adapter;
  adapter.name = "eth0";
  adapter.address = *ParseIpv4Text("192.168.1.20");
  adapter.prefixLength = 24;
  adapter.up = adapter.canBroadcast = true;
  return {adapter};
}

TEST(AddressRange, ReadsTheHostsARangeNames) {
  struct Case {
    std::string_view text;
    std::string_view first;
    std::string_view last;
  };
  const Case cases[] = {
      {"10.77.0.5", "10.77.0.5", "10.77.0.5"},
      {"10.80.1.5-10.80.1.40", "10.80.1.5", "10.80.1.40"},
      {"10.80.1.5-10.80.1.5", "10.80.1.5", "10.80.1.5"},
      // A block's own network and broadcast addresses are no hosts to ask.
      {"10.77.0.0/24", "10.77.0.1", "10.77.0.254"},
      {"10.77.0.0/16", "10.77.0.1", "10.77.255.254"},
      {"10.77.0.200/24", "10.77.0.1", "10.77.0.254"},  // an address stands for its block
      {"10.77.0.4/30", "10.77.0.5", "10.77.0.6"},
      {"10.77.0.4/31", "10.77.0.4", "10.77.0.5"},  // a point-to-point pair: both hosts
      {"10.77.0.9/32", "10.77.0.9", "10.77.0.9"},
      {"192.168.1.7", "192.168.1.7", "192.168.1.7"},  // on the computer's own network
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RangeReading reading = ReadAddressRange(c.text, OneLan(), false);
    // Ends the whole test at the first case without a range, because the lines below dereference
    // it.
    ASSERT_TRUE(reading.range);
    EXPECT_FALSE(reading.fault);
    EXPECT_EQ(FormatIpv4(reading.range->first), c.first);
    EXPECT_EQ(FormatIpv4(reading.range->last), c.last);
    EXPECT_EQ(reading.range->text, c.text);
  }
}

TEST(AddressRange, RefusesWhatIsNoRangeOfHostsAndNamesTheAddress) {
  struct Case {
    std::string_view text;
    bool force;
    RangeFault fault;
    std::string_view address;  // for kNotAHost
    TargetKind kind;
  };
  const Case cases[] = {
      {"", false, RangeFault::kUnreadable, "", {}},
      {"10.77", false, RangeFault::kUnreadable, "", {}},  // inet_addr would read 10.0.0.77
      {"10.77/16", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.256", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.0x1", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.1 ", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.0/33", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.0/", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.0/-1", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.1-", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.1-10.77.0.2-10.77.0.3", false, RangeFault::kUnreadable, "", {}},
      {"10.77.0.40-10.77.0.5", false, RangeFault::kReversed, "", {}},
      {"10.0.0.0/15", false, RangeFault::kTooLarge, "", {}},
      {"10.0.0.0-10.1.0.1", false, RangeFault::kTooLarge, "", {}},
      {"224.0.0.1", false, RangeFault::kNotAHost, "224.0.0.1", TargetKind::kMulticast},
      {"223.255.255.250-224.0.0.5", false, RangeFault::kNotAHost, "224.0.0.0",
       TargetKind::kMulticast},
      {"255.255.255.255", false, RangeFault::kNotAHost, "255.255.255.255",
       TargetKind::kLimitedBroadcast},
      {"240.0.0.1-240.0.0.9", false, RangeFault::kNotAHost, "240.0.0.1", TargetKind::kReserved},
      {"0.0.0.0/24", false, RangeFault::kNotAHost, "0.0.0.1", TargetKind::kThisNetwork},
      // The broadcast address of the computer's own network.
      {"192.168.1.200-192.168.1.255", false, RangeFault::kNotAHost, "192.168.1.255",
       TargetKind::kDirectedBroadcast},
      {"192.168.0.0/22", false, RangeFault::kNotAHost, "192.168.1.255",
       TargetKind::kDirectedBroadcast},
      // Forcing lifts the size limit only.
      {"210.0.0.0-230.0.0.0", true, RangeFault::kNotAHost, "224.0.0.0", TargetKind::kMulticast},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const RangeReading reading = ReadAddressRange(c.text, OneLan(), c.force);
    EXPECT_FALSE(reading.range);
    ASSERT_TRUE(reading.fault);
    EXPECT_EQ(*reading.fault, c.fault);
    // Other faults name no address, so their cases leave address and kind as fillers that are not
    // compared.
    if (c.fault == RangeFault::kNotAHost) {
      EXPECT_EQ(FormatIpv4(reading.address), c.address);
      EXPECT_EQ(reading.kind, c.kind);
    }
  }
}

TEST(AddressRange, ALargerRangeIsReadWhenForced) {
  const RangeReading reading = ReadAddressRange("10.0.0.0/8", OneLan(), true);
  ASSERT_TRUE(reading.range);
  // A /8 holds 2^24 = 16777216 addresses, less its network and broadcast addresses.
  EXPECT_EQ(reading.range->Size(), 16777214u);
}

}  // namespace
}  // namespace brindlemoor
