/*
 * Checks the address arithmetic, the merging of duplicate networks, and the selection and naming
 * of adapters on hand-built values; a last test reads the real interfaces. The hand-built adapters
 * come from one helper that makes them usable, and a test then clears or sets single flags to
 * reach the state it wants. Addresses pass through ParseIpv4Text and FormatIpv4, so the tables can
 * hold dotted text. The last test depends on environment variables and skips itself outside the
 * one layout whose addresses it knows.
 */
#include "network/network_adapters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "protocol/ipv4_text.h"

namespace brindlemoor {
namespace {

// The address must be valid text, since the parse result is dereferenced unchecked. Both flags
// start true, so a test need only change what makes its adapter unusable.
NetworkAdapter Adapter(std::string name, std::string_view address, int prefixLength) {
  NetworkAdapter adapter;
  adapter.name = std::move(name);
  adapter.address = *ParseIpv4Text(address);
  adapter.prefixLength = prefixLength;
  adapter.up = adapter.canBroadcast = true;
  return adapter;
}

TEST(NetworkAdapter, NetworkArithmetic) {
  struct Case {
    std::string_view address;
    int prefixLength;
    std::optional<std::string> broadcast;
    std::string_view inside;
    std::string_view outside;
  };
  const Case cases[] = {
      {"192.168.1.20", 24, "192.168.1.255", "192.168.1.1", "192.168.2.1"},
      {"198.18.64.1", 18, "198.18.127.255", "198.18.100.7", "198.18.128.1"},
      {"10.0.0.1", 8, "10.255.255.255", "10.200.0.1", "11.0.0.1"},
      {"10.0.0.0", 31, std::nullopt, "10.0.0.1", "10.0.0.2"},
      {"10.0.0.9", 32, std::nullopt, "10.0.0.9", "10.0.0.8"},
      {"10.0.0.9", 0, "255.255.255.255", "1.2.3.4", "10.0.0.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + "/" + std::to_string(c.prefixLength));
    const NetworkAdapter adapter = Adapter("eth0", c.address, c.prefixLength);
    const auto broadcast = adapter.DirectedBroadcast();
    EXPECT_EQ(broadcast ? std::optional(FormatIpv4(*broadcast)) : std::nullopt, c.broadcast);
    EXPECT_TRUE(adapter.Contains(*ParseIpv4Text(c.inside)));
    // A /0 contains every address, so the last row's outside value is only a filler.
    if (c.prefixLength > 0) {
      EXPECT_FALSE(adapter.Contains(*ParseIpv4Text(c.outside)));
    }
  }
}

TEST(NetworkAdapter, PrefixLengthOnlyForContiguousMasks) {
  EXPECT_EQ(PrefixLengthOf(0xFFFFFF00u), 24);
  EXPECT_EQ(PrefixLengthOf(0xFFFFFFFFu), 32);
  EXPECT_EQ(PrefixLengthOf(0), 0);
  EXPECT_EQ(PrefixLengthOf(0xFFFF00FFu), std::nullopt);
  EXPECT_EQ(PrefixLengthOf(0x00FFFFFFu), std::nullopt);
}

TEST(NetworkAdapter, FurtherAddressesOfAListedNetworkAreNotListedAgain) {
  std::vector<NetworkAdapter> adapters;
  AddAdapterAddress(adapters, Adapter("eth0", "198.18.0.1", 16));
  AddAdapterAddress(adapters, Adapter("eth0", "198.18.1.1", 16));   // same network
  AddAdapterAddress(adapters, Adapter("eth0", "10.1.0.1", 24));     // another network
  AddAdapterAddress(adapters, Adapter("wlan0", "198.18.0.7", 16));  // another interface
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].Describe(), "eth0 (198.18.0.1/16)");
  EXPECT_EQ(adapters[1].Describe(), "eth0 (10.1.0.1/24)");
  EXPECT_EQ(adapters[2].Describe(), "wlan0 (198.18.0.7/16)");
}

TEST(NetworkAdapter, ChosenByNameOrAddressAndUsableOnlyWhenItCanBroadcast) {
  NetworkAdapter down = Adapter("eth1", "10.2.0.1", 16);
  down.up = false;
  NetworkAdapter loopback = Adapter("lo", "127.0.0.1", 8);
  loopback.loopback = true;
  loopback.canBroadcast = false;
  // Still up and no loopback, so the missing broadcast is the only reason left to report.
  NetworkAdapter pointToPoint = Adapter("ppp0", "10.3.0.1", 32);
  pointToPoint.canBroadcast = false;
  const std::vector<NetworkAdapter> adapters{Adapter("eth0", "10.1.0.1", 16), down, loopback,
                                             pointToPoint};
  EXPECT_THAT(UsableAdapters(adapters), testing::ElementsAre(adapters[0]));
  // Matched to the adapters by index, so both lists must keep the same order. The loopback entry
  // also lacks broadcast, which shows that being a loopback is reported first.
  const std::optional<AdapterUnusable> reasons[] = {std::nullopt, AdapterUnusable::kDown,
                                                    AdapterUnusable::kLoopback,
                                                    AdapterUnusable::kCannotBroadcast};
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    EXPECT_EQ(adapters[i].WhyUnusable(), reasons[i]) << adapters[i].name;
  }
  // A loopback is named as such even when down.
  loopback.up = false;
  EXPECT_EQ(loopback.WhyUnusable(), AdapterUnusable::kLoopback);
  // Lookup does not filter by usability: an adapter that is down is still found.
  EXPECT_EQ(FindAdapter(adapters, "eth1"), down);
  EXPECT_EQ(FindAdapter(adapters, "10.1.0.1"), adapters[0]);
  EXPECT_EQ(FindAdapter(adapters, "10.1.0.2"), std::nullopt);
  // The name must match whole; a mere beginning such as "eth" finds nothing.
  EXPECT_EQ(FindAdapter(adapters, "eth"), std::nullopt);
}

// Inside scripts/isolate the computer's adapters are known: the loopback and
// v0 with its first address, whatever further addresses it holds.
TEST(NetworkAdapter, ListsTheIsolatedNamespaceOnceEach) {
  const char* isolated = std::getenv("BRINDLEMOOR_ISOLATED");
  // With BRINDLEMOOR_LANS set the namespace holds other interfaces than v0, so the expectations
  // below would not hold.
  if (!isolated || std::string(isolated) != "1" || std::getenv("BRINDLEMOOR_LANS")) {
    GTEST_SKIP() << "runs inside the plain layout of scripts/isolate";
  }
  const auto adapters = ListNetworkAdapters();
  const auto usable = UsableAdapters(adapters);
  ASSERT_EQ(usable.size(), 1u);
  EXPECT_EQ(FormatIpv4(usable[0].address), "198.18.0.1");
  EXPECT_EQ(usable[0].prefixLength, 16);
  EXPECT_EQ(usable[0].name, "v0");
  // The loopback must appear in the full list although the usable list leaves it out.
  EXPECT_TRUE(std::any_of(adapters.begin(), adapters.end(), [](const NetworkAdapter& adapter) {
    return adapter.loopback && !adapter.Usable() && FormatIpv4(adapter.address) == "127.0.0.1";
  }));
}

}  // namespace
}  // namespace brindlemoor
