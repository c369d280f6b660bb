// Renders the main window after a scan to a PNG file, for the documentation
// and for looking at the window without a display.
// Usage: brindlemoor-screenshot LANGUAGE OUTPUT.png
#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "qt/brindlemoor_dlg.h"
#include "qt/message_box.h"
#include "res/resource_ids.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: brindlemoor-screenshot LANGUAGE OUTPUT.png\n");
    return 2;
  }
  const int language = std::atoi(argv[1]);
  brindlemoor::qt::SetMessageBoxHandler([](QWidget*, const QString& text, const QString&) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  });
  brindlemoor::qt::CBrindlemoorDlg dialog(language);
  dialog.show();
  dialog.OnScan();
  if (auto* table =
          dialog.findChild<QTableView*>(QString::number(brindlemoor::res::IDC_DEVICE_TABLE))) {
    table->selectRow(1);
  }
  QApplication::processEvents();
  if (!dialog.grab().save(QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
