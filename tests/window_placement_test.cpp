/*
 * Checks, with plain numbers and no real window, where a window of a given size is put: centred on
 * one rectangle, then moved to stay within the work area.
 */
#include <gtest/gtest.h>

#include "presenter/window_placement.h"

namespace brindlemoor {
namespace {

TEST(PlaceWindow, CentresAndKeepsTheWindowOnTheWorkArea) {
  const PixelRect screen{0, 0, 1024, 768};
  struct Case {
    const char* name;
    int width, height;
    PixelRect centreOn, workArea;
    PixelPoint expected;
  };
  // Rectangles are left, top, width, height. Near the right edge, centring gives 900 + (300 - 200)
  // / 2 = 950, pulled back to 1024 - 200 = 824. A window 700 wide on 640 would start at -30 and is
  // held at 0.
  const Case cases[] = {
      {"fits: centred on the screen", 640, 480, screen, screen, {192, 144}},
      {"work area below a top panel", 640, 480, {0, 40, 1024, 728}, {0, 40, 1024, 728}, {192, 164}},
      {"wider than the screen: left edge kept",
       700,
       400,
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       {0, 40}},
      {"larger both ways: title bar kept", 700, 520, {0, 0, 640, 480}, {0, 0, 640, 480}, {0, 0}},
      {"second screen to the left",
       640,
       480,
       {-1280, 0, 1280, 1024},
       {-1280, 0, 1280, 1024},
       {-960, 272}},
      {"box over a window near the right edge", 200, 100, {900, 300, 300, 200}, screen, {824, 350}},
      {"box over a window above the screen", 200, 100, {100, -150, 300, 200}, screen, {150, 0}},
  };
  for (const Case& c : cases) {
    const PixelPoint placed = PlaceWindow(c.width, c.height, c.centreOn, c.workArea);
    EXPECT_EQ(placed.x, c.expected.x) << c.name;
    EXPECT_EQ(placed.y, c.expected.y) << c.name;
  }
}

}  // namespace
}  // namespace brindlemoor
