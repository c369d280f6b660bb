#include "qt/dialog_layout.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "presenter/window_placement.h"
#include "qt/qt_text.h"

namespace brindlemoor::qt {

QFont DialogFont(const res::DialogTemplate& dialog) {
  // "MS Shell Dlg" is a Windows font: the system's general font stands in.
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPointSize(dialog.fontPointSize);
  return font;
}

// The width is averaged over a sample string rather than taken from one character; the height is
// that of the whole font.
res::DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString sample = QString::fromLatin1(
      res::kAverageWidthSample.data(), static_cast<qsizetype>(res::kAverageWidthSample.size()));
  return {res::AverageCharWidth(metrics.horizontalAdvance(sample)), metrics.height()};
}

res::DialogBaseUnits TakeTemplate(QWidget* window, const res::DialogTemplate& dialog) {
  window->setObjectName(QString::number(dialog.id));
  window->setWindowTitle(FromUtf8(dialog.caption));
  window->setFont(DialogFont(dialog));
  const res::DialogBaseUnits base = BaseUnitsOf(window->font());
  window->setFixedSize(ToQRect(res::ToPixels({0, 0, dialog.width, dialog.height}, base)).size());
  return base;
}

QRect ToQRect(const PixelRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }

// Width and height are passed on, not the right edge, which QRect puts one pixel short: left 10
// and width 5 give right 14.
PixelRect ToPixelRect(const QRect& rect) {
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

void CentreWindow(QWidget* window, const QWidget* over) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect workArea = screen->availableGeometry();
  const QRect centreOn = over ? over->frameGeometry() : workArea;
  // The frame is measured because move() also positions a window by its frame.
  const QRect frame = window->frameGeometry();
  const PixelPoint topLeft =
      PlaceWindow(frame.width(), frame.height(), ToPixelRect(centreOn), ToPixelRect(workArea));
  window->move(topLeft.x, topLeft.y);
}

}  // namespace brindlemoor::qt
