#pragma once

#include <cstdint>

namespace brindlemoor {

// The 64-bit tick count that follows `previous` (an earlier result of this
// function, or 0), given GetTickCount's 32-bit `now`, read after `previous` was:
// a 32-bit count below the low half of `previous` has wrapped (every 49.7 days).
// It holds while no two readings are a whole wrap apart.
inline std::uint64_t ExtendTickCount(std::uint64_t previous, std::uint32_t now) {
  constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;
  std::uint64_t high = previous & ~(kWrap - 1);
  if (now < static_cast<std::uint32_t>(previous)) high += kWrap;
  return high | now;
}

}  // namespace brindlemoor
