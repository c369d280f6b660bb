// Renders the main window to a PNG file, for the documentation and for
// looking at the window without a display: after a scan, or with ROWS while
// a scan runs, once it lists that many rows. The offscreen platform draws no
// window frame, so a plain title bar carrying the window's title (where the
// scan's progress shows) is drawn above the window's contents.
// Usage: brindlemoor-screenshot LANGUAGE OUTPUT.png [ROWS]
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "presenter/window_settings.h"
#include "qt/brindlemoor_dlg.h"
#include "qt/message_box.h"
#include "res/resource_ids.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: brindlemoor-screenshot LANGUAGE OUTPUT.png [ROWS]\n");
    return 2;
  }
  const int language = std::atoi(argv[1]);
  const std::size_t rowsMidScan = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
  bool scanDone = false;
  brindlemoor::qt::SetMessageBoxHandler([&](QWidget*, const QString& text, const QString&) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    scanDone = true;
  });
  // The pictures show a window as it comes: no ranges, no refresh.
  brindlemoor::RunWindowSettings settings;
  brindlemoor::qt::CBrindlemoorDlg dialog(language, settings);
  dialog.show();
  dialog.OnScan();
  const auto ready = [&] {
    return rowsMidScan > 0 ? dialog.Table().RowCount() >= rowsMidScan : scanDone;
  };
  while (!ready() && !scanDone) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!ready()) {
    std::fprintf(stderr, "the scan ended with %zu rows\n", dialog.Table().RowCount());
    return 1;
  }
  if (auto* table =
          dialog.findChild<QTableView*>(QString::number(brindlemoor::res::IDC_DEVICE_TABLE))) {
    table->selectRow(1);
  }
  QApplication::processEvents();
  const QPixmap contents = dialog.grab();
  const int titleHeight = dialog.fontMetrics().height() * 2;
  QPixmap picture(contents.width(), contents.height() + titleHeight);
  picture.fill(dialog.palette().color(QPalette::Window).darker(115));
  QPainter painter(&picture);
  painter.setFont(dialog.font());
  painter.drawText(QRect(titleHeight / 2, 0, contents.width(), titleHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, dialog.windowTitle());
  painter.drawPixmap(0, titleHeight, contents);
  painter.end();
  if (!picture.save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
