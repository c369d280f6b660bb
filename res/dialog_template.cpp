#include "res/dialog_template.h"

#include "res/resource_ids.h"
#include "table/device_columns.h"

namespace brindlemoor::res {
namespace {

// a * b / c rounded half away from zero, as Windows scales dialog units.
int MulDiv(int a, int b, int c) {
  // Widened before multiplying, so the product of two ints cannot overflow.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  // Integer division drops the fraction towards zero, so half the divisor is moved away from zero
  // first: 7 * 6 / 4 gives 44 / 4 = 11, and -7 gives -11. This needs a positive c.
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

constexpr ControlTemplate kMainControls[] = {
    {IDC_SCAN, ControlKind::kPushButton, {7, 268, 44, 14}, "Button1"},
    {IDC_SET, ControlKind::kPushButton, {376, 268, 44, 14}, "Button1"},
    {IDC_DEVICE_TABLE, ControlKind::kReportList, {7, 7, 413, 253}, ""},
    {IDC_CELL_EDITOR, ControlKind::kLineEdit, {135, 268, 40, 14}, ""},
    {IDC_REBOOT, ControlKind::kPushButton, {246, 268, 44, 14}, "Button1"},
};

// The two text lines share the id -1, so an id does not single out a control here.
constexpr ControlTemplate kAboutControls[] = {
    {IDR_MAINFRAME, ControlKind::kIcon, {14, 14, 21, 20}, ""},
    {-1, ControlKind::kStaticText, {42, 14, 114, 8}, "Brindlemoor，1.0 版"},
    {-1, ControlKind::kStaticText, {42, 26, 114, 8}, "版权所有 (C) 2026"},
    {1, ControlKind::kPushButton, {113, 41, 50, 14}, "确定"},
};

constexpr ControlTemplate kRangesControls[] = {
    {-1,
     ControlKind::kStaticText,
     {7, 7, 246, 26},
     "Besides the broadcast, Scan asks every address of these ranges, one a line: an address "
     "(10.77.0.5), FIRST-LAST (10.80.1.5-10.80.1.40) or ADDRESS/PREFIX (10.77.0.0/24)."},
    {IDC_RANGES_EDIT, ControlKind::kMultiLineEdit, {7, 36, 246, 78}, ""},
    {1, ControlKind::kPushButton, {149, 120, 50, 14}, "OK"},
    {2, ControlKind::kPushButton, {203, 120, 50, 14}, "Cancel"},
};

constexpr ButtonCaptions kChineseCaptions{"扫  描", "设  置", "设备重启", "停止"};
constexpr ButtonCaptions kEnglishCaptions{"Scan", "Set", "Reboot", "Stop"};

}  // namespace

// With a base of 6 by 13 pixels, the Scan button {7, 268, 44, 14} becomes {11, 436, 66, 23}.
// Position and size are rounded separately, so a right or bottom edge can be a pixel off its own
// rounded value.
PixelRect ToPixels(const DialogRect& rect, DialogBaseUnits base) {
  return {MulDiv(rect.x, base.averageCharWidth, 4), MulDiv(rect.y, base.charHeight, 8),
          MulDiv(rect.width, base.averageCharWidth, 4), MulDiv(rect.height, base.charHeight, 8)};
}

// The sample has 52 letters; dividing by 26, adding one and halving rounds the average to the
// nearest pixel. A width of 338 (6.5 each) gives 7, and 312 gives 6.
int AverageCharWidth(int sampleWidthPixels) { return (sampleWidthPixels / 26 + 1) / 2; }

const DialogTemplate kMainDialog{IDD_BRINDLEMOOR_DIALOG, "Brindlemoor", "MS Shell Dlg", 9, 427, 289,
                                 kMainControls};
const DialogTemplate kAboutDialog{IDD_ABOUTBOX, "关于 Brindlemoor", "MS Shell Dlg", 9, 170,
                                  62,           kAboutControls};
const DialogTemplate kRangesDialog{IDD_RANGES, "Address ranges", "MS Shell Dlg", 9, 260,
                                   141,        kRangesControls};

// Falls back to English for an unknown language, where ButtonCaptionsFor returns none.
std::string_view StopCaptionFor(int language) {
  return language == kLanguageChinese ? kChineseCaptions.stop : kEnglishCaptions.stop;
}

std::optional<ButtonCaptions> ButtonCaptionsFor(int language) {
  switch (language) {
    case kLanguageChinese:
      return kChineseCaptions;
    case kLanguageEnglish:
      return kEnglishCaptions;
    default:
      return std::nullopt;
  }
}

}  // namespace brindlemoor::res
