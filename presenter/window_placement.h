#pragma once

#include "presenter/cell_editing.h"

namespace brindlemoor {

// Where a window's outer frame goes when it opens: centred over `centreOn`
// (the screen's work area, or the window it belongs to), and kept whole
// inside `workArea` where it fits. Where it does not fit, its top-left corner
// stays inside, so that the title bar can still be reached and dragged.
PixelPoint PlaceWindow(int frameWidth, int frameHeight, const PixelRect& centreOn,
                       const PixelRect& workArea);

}  // namespace brindlemoor
