#include "presenter/window_placement.h"

#include <algorithm>

namespace brindlemoor {
namespace {

// One axis: centred, then pushed back inside; the near edge wins over the far one.
int PlaceSpan(int length, int centreStart, int centreLength, int areaStart, int areaLength) {
  int start = centreStart + (centreLength - length) / 2;
  start = std::min(start, areaStart + areaLength - length);
  return std::max(start, areaStart);
}

}  // namespace

PixelPoint PlaceWindow(int frameWidth, int frameHeight, const PixelRect& centreOn,
                       const PixelRect& workArea) {
  return {PlaceSpan(frameWidth, centreOn.left, centreOn.width, workArea.left, workArea.width),
          PlaceSpan(frameHeight, centreOn.top, centreOn.height, workArea.top, workArea.height)};
}

}  // namespace brindlemoor
