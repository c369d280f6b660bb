// Where the windows open, on the screen the test runs with: CTest runs this
// program once on an ordinary screen and once on a 640 × 480 one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "presenter/window_settings.h"
#include "qt/about_dlg.h"
#include "qt/brindlemoor_dlg.h"
#include "res/resource_ids.h"
#include "table/device_columns.h"

namespace brindlemoor::qt {
namespace {

// Whole on the screen where it fits; else its top-left corner, where the
// title bar is, on the screen.
void ExpectPlacedOn(const QRect& frame, const QRect& screen) {
  const bool fitsAcross = frame.width() <= screen.width();
  const bool fitsDown = frame.height() <= screen.height();
  EXPECT_EQ(frame.left(), fitsAcross ? std::max(frame.left(), screen.left()) : screen.left());
  EXPECT_EQ(frame.top(), fitsDown ? std::max(frame.top(), screen.top()) : screen.top());
  if (fitsAcross) {
    EXPECT_LE(frame.right(), screen.right());
  }
  if (fitsDown) {
    EXPECT_LE(frame.bottom(), screen.bottom());
  }
}

TEST(WindowPosition, MainWindowAndAboutBoxStayReachable) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  RunWindowSettings settings;
  auto window = std::make_unique<CBrindlemoorDlg>(kLanguageEnglish, settings);
  window->show();
  const QRect main = window->frameGeometry();
  SCOPED_TRACE(testing::Message() << "screen " << screen.width() << "x" << screen.height()
                                  << ", window " << main.width() << "x" << main.height());
  ExpectPlacedOn(main, screen);
  if (main.width() <= screen.width() && main.height() <= screen.height()) {
    // Centred, to the pixel that halving leaves over.
    EXPECT_LE((main.center() - screen.center()).manhattanLength(), 2);
  }

  QRect about;
  QTimer::singleShot(0, [&about] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    about = box->frameGeometry();
    box->close();
  });
  window->OnAbout();
  ASSERT_FALSE(about.isNull());
  ExpectPlacedOn(about, screen);
}

}  // namespace
}  // namespace brindlemoor::qt
