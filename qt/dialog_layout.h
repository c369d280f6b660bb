#pragma once

#include <QFont>
#include <QRect>

#include "res/dialog_template.h"

class QWidget;

namespace brindlemoor::qt {

// The font a dialog template asks for, at its size: the system's general
// font stands in for the Windows dialog font.
QFont DialogFont(const res::DialogTemplate& dialog);

// Base units measured from the font as Windows measures them.
res::DialogBaseUnits BaseUnitsOf(const QFont& font);

// Gives `window` the template's number as its object name, its caption, its
// font and its fixed size; returns the base units its controls are laid out in.
res::DialogBaseUnits TakeTemplate(QWidget* window, const res::DialogTemplate& dialog);

QRect ToQRect(const PixelRect& rect);
PixelRect ToPixelRect(const QRect& rect);

// Places a top-level window centred in the available area of its screen, or
// over `over` when given, and on the screen as far as it fits.
void CentreWindow(QWidget* window, const QWidget* over);

}  // namespace brindlemoor::qt
