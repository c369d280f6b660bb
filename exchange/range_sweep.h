#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "exchange/address_range.h"
#include "network/network_adapters.h"

namespace brindlemoor {

// Requests a second a scan sends to the addresses of its ranges unless told
// otherwise: a /16 takes 13 s, and neither the network nor the computer's
// queues see a flood.
inline constexpr double kDefaultRangeRate = 5000;

// A range and the adapter the system's routes send to it out of.
struct RangeLeg {
  AddressRange range;
  NetworkAdapter adapter;
};

// The discovery requests a scan sends to every address of its ranges, one
// by one, at a bounded rate: after the first, they leave in bursts of half a
// hundredth of a second's worth, and a wait that fell behind sends no more
// than a hundredth's at once (two at the least, so that a slow rate holds
// however late the waits end), never a burst that would make up the whole
// delay.
class RangeSweep {
 public:
  using Clock = std::chrono::steady_clock;

  RangeSweep() = default;
  // `rate` requests a second; the sweep starts at the first Due().
  RangeSweep(std::vector<RangeLeg> legs, double rate);

  struct Request {
    std::size_t leg = 0;
    std::uint32_t address = 0;
  };
  // The next request due at `now`, if one is. Until Sent() or Skipped() is
  // called it stays the same.
  std::optional<Request> Due(Clock::time_point now);
  // The request Due() gave has left.
  void Sent();
  // It could not leave and is given up.
  void Skipped();
  // When the next burst falls due; none once every request has left.
  std::optional<Clock::time_point> NextDue() const;

  const std::vector<RangeLeg>& Legs() const { return legs_; }
  std::uint64_t Total() const { return total_; }
  std::uint64_t Done() const { return done_; }
  bool Finished() const { return done_ == total_; }
  // When the last request left; none before the first.
  std::optional<Clock::time_point> LastSent() const { return lastSent_; }
  // The range holding `address`, as the user wrote it; empty for none.
  std::string_view RangeHolding(std::uint32_t address) const;

 private:
  void Advance();

  std::vector<RangeLeg> legs_;
  double rate_ = kDefaultRangeRate;
  double burst_ = 1;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  std::size_t leg_ = 0;
  std::uint64_t offset_ = 0;  // into the current leg's range
  // Requests that may leave now; refilled at the rate, up to `burst_`.
  double allowance_ = 0;
  std::optional<Clock::time_point> refilled_;
  std::optional<Clock::time_point> lastSent_;
};

}  // namespace brindlemoor
