#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "presenter/pixel_geometry.h"

namespace brindlemoor::res {

// Positions and sizes in dialog units, which follow the dialog's font.
struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The dialog font's average character width and character height in pixels:
// one horizontal dialog unit is a quarter of the first, one vertical unit an
// eighth of the second.
struct DialogBaseUnits {
  int averageCharWidth = 0;
  int charHeight = 0;
};

PixelRect ToPixels(const DialogRect& rect, DialogBaseUnits base);

// The dialog's font: the average character width of this text, rounded as
// Windows rounds it, is the horizontal base unit.
inline constexpr std::string_view kAverageWidthSample =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
int AverageCharWidth(int sampleWidthPixels);

enum class ControlKind {
  kPushButton,
  kReportList,
  kLineEdit,
  kMultiLineEdit,
  kIcon,
  kStaticText,
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  DialogRect rect;
  std::string_view caption;  // UTF-8
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  std::string_view fontFamily;
  int fontPointSize;
  int width;
  int height;
  std::span<const ControlTemplate> controls;  // in template order, which is also the Tab order
};

extern const DialogTemplate kMainDialog;
extern const DialogTemplate kAboutDialog;
// The address ranges dialog: what it is for, the ranges one a line, OK (1)
// and Cancel (2).
extern const DialogTemplate kRangesDialog;

// Button captions for a language; none keeps the template captions.
struct ButtonCaptions {
  std::string_view scan;
  std::string_view set;
  std::string_view reboot;
  std::string_view stop;  // Scan's caption while a scan runs
};
std::optional<ButtonCaptions> ButtonCaptionsFor(int language);
// Scan's caption while a scan runs, also where the buttons keep the
// template's captions.
std::string_view StopCaptionFor(int language);

}  // namespace brindlemoor::res
