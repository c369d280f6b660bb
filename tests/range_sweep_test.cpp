// The pace of a range's requests, on a clock the test moves: whatever the
// wake-ups' delay, no instant carries more than a hundredth of a second's
// worth, no stretch of time more than that beyond its own worth at the rate,
// and the whole keeps to the rate.
#include "exchange/range_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "protocol/ipv4_text.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using Clock = RangeSweep::Clock;

RangeLeg Leg(std::string_view first, std::string_view last) {
  return {{*ParseIpv4Text(first), *ParseIpv4Text(last), std::string(first)}, NetworkAdapter{}};
}

TEST(RangeSweep, KeepsToItsRateHoweverLateItIsWoken) {
  struct Case {
    double rate;
    Clock::duration lateness;  // how long after its due time each wake-up comes
    std::size_t mostAtOnce;    // a hundredth of a second's worth, at least two
  };
  const Case cases[] = {
      {5000, 0ms, 50}, {5000, 700us, 50}, {5000, 4ms, 50}, {5000, 30ms, 50},
      {100, 0ms, 2},   {100, 3ms, 2},     {50, 1ms, 2},
  };
  for (const Case& c : cases) {
    const double lateMs = std::chrono::duration<double>(c.lateness).count() * 1000;
    SCOPED_TRACE(testing::Message() << c.rate << "/s, woken " << lateMs << " ms late");
    // 1,000 addresses in two legs: the second starts where the first ends.
    RangeSweep sweep({Leg("10.77.0.1", "10.77.2.244"), Leg("10.80.0.1", "10.80.0.244")}, c.rate);
    ASSERT_EQ(sweep.Total(), 1000u);
    const Clock::time_point start{};
    Clock::time_point now = start;
    std::vector<Clock::time_point> sent;
    std::vector<std::uint32_t> addresses;
    while (const auto due = sweep.NextDue()) {
      now = std::max(now, *due + c.lateness);
      while (const auto request = sweep.Due(now)) {
        addresses.push_back(request->address);
        sent.push_back(now);
        sweep.Sent();
      }
    }
    ASSERT_EQ(sent.size(), 1000u);
    EXPECT_TRUE(sweep.Finished());
    EXPECT_EQ(FormatIpv4(addresses[0]), "10.77.0.1");
    EXPECT_EQ(FormatIpv4(addresses[755]), "10.77.2.244");
    EXPECT_EQ(FormatIpv4(addresses[756]), "10.80.0.1");
    EXPECT_EQ(FormatIpv4(addresses[999]), "10.80.0.244");
    // From each request on: at once, in a hundredth of a second, in a tenth.
    for (std::size_t i = 0; i < sent.size(); ++i) {
      for (const Clock::duration stretch :
           {Clock::duration(0), Clock::duration(10ms), Clock::duration(100ms)}) {
        const auto end = std::upper_bound(sent.begin(), sent.end(), sent[i] + stretch);
        const double worth = c.rate * std::chrono::duration<double>(stretch).count();
        EXPECT_LE(static_cast<double>(end - sent.begin() - static_cast<std::ptrdiff_t>(i)),
                  static_cast<double>(c.mostAtOnce) + worth + 1)
            << "from request " << i << " on";
      }
    }
    // Never faster than the rate; where the waits end no later than a burst
    // lasts, no slower either but for the last wait.
    const double seconds = std::chrono::duration<double>(sent.back() - start).count();
    EXPECT_GE(seconds, 999 / c.rate - 1 / c.rate);
    if (c.lateness <= 5ms) {
      EXPECT_LE(seconds, 999 / c.rate * 1.01 + lateMs / 1000 + 0.01);
    }
    EXPECT_EQ(sweep.LastSent(), sent.back());
  }
}

TEST(RangeSweep, NamesTheRangeHoldingAnAddress) {
  const RangeSweep sweep({Leg("10.77.0.1", "10.77.0.9"), Leg("10.80.1.5", "10.80.1.40")}, 5000);
  EXPECT_EQ(sweep.RangeHolding(*ParseIpv4Text("10.77.0.9")), "10.77.0.1");
  EXPECT_EQ(sweep.RangeHolding(*ParseIpv4Text("10.80.1.5")), "10.80.1.5");
  EXPECT_EQ(sweep.RangeHolding(*ParseIpv4Text("10.77.0.10")), "");
  EXPECT_EQ(RangeSweep().RangeHolding(*ParseIpv4Text("10.77.0.1")), "");
}

}  // namespace
}  // namespace brindlemoor
