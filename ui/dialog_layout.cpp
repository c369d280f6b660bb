/*
 * Turns dialog templates and rectangles into their Qt counterparts and centres windows, leaving
 * the placement arithmetic to PlaceWindow.
 */
#include "ui/dialog_layout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "table/window_placement.h"

namespace brindlemoor::ui {

QFont DialogFont(const res::DialogTemplate& dialog) {
#ifdef Q_OS_WIN
  QFont font(QString::fromUtf8(dialog.fontFamily.data(),
                               static_cast<qsizetype>(dialog.fontFamily.size())));
#else
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
#endif
  font.setPointSize(dialog.fontPointSize);
  return font;
}

res::DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString sample = QString::fromLatin1(
      res::kAverageWidthSample.data(), static_cast<qsizetype>(res::kAverageWidthSample.size()));
  // Measured from the font passed in, so a layout scaled by these units grows and shrinks with it.
  return {res::AverageCharWidth(metrics.horizontalAdvance(sample)), metrics.height()};
}

QRect ToQRect(const PixelRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

PixelRect ToPixelRect(const QRect& rect) {
  // QRect's right() is left + width - 1 (14 for left 10, width 5), so the size is carried over
  // instead.
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

void CentreWindow(QWidget* window, const QWidget* over) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect workArea = screen->availableGeometry();
  // With no window to centre over, the screen's available area serves as both the centre and the
  // bounds.
  const QRect centreOn = over ? over->frameGeometry() : workArea;
  // The frame counts the title bar and borders, and move() also positions a window by its frame.
  const QRect frame = window->frameGeometry();
  const PixelPoint topLeft =
      PlaceWindow(frame.width(), frame.height(), ToPixelRect(centreOn), ToPixelRect(workArea));
  window->move(topLeft.x, topLeft.y);
}

}  // namespace brindlemoor::ui
