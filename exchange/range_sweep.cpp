#include "exchange/range_sweep.h"

#include <algorithm>
#include <utility>

namespace brindlemoor {

RangeSweep::RangeSweep(std::vector<RangeLeg> legs, double rate)
    : legs_(std::move(legs)), rate_(rate), burst_(std::max(2.0, rate / 100)) {
  for (const RangeLeg& leg : legs_) total_ += leg.range.Size();
}

std::optional<RangeSweep::Request> RangeSweep::Due(Clock::time_point now) {
  if (Finished()) return std::nullopt;
  if (!refilled_) {
    allowance_ = 1;
  } else if (now > *refilled_) {
    allowance_ = std::min(
        burst_, allowance_ + std::chrono::duration<double>(now - *refilled_).count() * rate_);
  }
  refilled_ = std::max(now, refilled_.value_or(now));
  if (allowance_ < 1) return std::nullopt;
  return Request{leg_, legs_[leg_].range.first + static_cast<std::uint32_t>(offset_)};
}

void RangeSweep::Sent() {
  lastSent_ = refilled_;
  Advance();
}

void RangeSweep::Skipped() { Advance(); }

void RangeSweep::Advance() {
  allowance_ -= 1;
  ++done_;
  if (++offset_ == legs_[leg_].range.Size()) {
    offset_ = 0;
    ++leg_;
  }
}

std::optional<RangeSweep::Clock::time_point> RangeSweep::NextDue() const {
  if (Finished()) return std::nullopt;
  if (!refilled_) return Clock::time_point{};
  // Waking for half a burst, not for each request, spares the computer a
  // wait a request; the other half takes up a wake-up that comes late, so
  // that the rate holds.
  const double wanted =
      std::min(std::max(1.0, burst_ / 2), static_cast<double>(total_ - done_));
  if (allowance_ >= wanted) return *refilled_;
  return *refilled_ + std::chrono::ceil<Clock::duration>(
                          std::chrono::duration<double>((wanted - allowance_) / rate_));
}

std::string_view RangeSweep::RangeHolding(std::uint32_t address) const {
  for (const RangeLeg& leg : legs_) {
    if (leg.range.Contains(address)) return leg.range.text;
  }
  return {};
}

}  // namespace brindlemoor
