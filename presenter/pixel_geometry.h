#pragma once

namespace brindlemoor {

// Positions and sizes in a window's pixels, as both windows lay them out.
struct PixelPoint {
  int x = 0;
  int y = 0;
};

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace brindlemoor
