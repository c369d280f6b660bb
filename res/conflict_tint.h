#pragma once

#include <cstdint>

namespace brindlemoor::res {

// The background of a cell whose value another row shares: soft enough for
// the text on it to read as on white, and far from the selection's blue.
struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};
inline constexpr Rgb kConflictTint{255, 214, 196};

}  // namespace brindlemoor::res
