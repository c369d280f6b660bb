/*
 * Asks for a path to save to, through Qt's file dialog or an installed handler.
 */
#include "qt/save_dialog.h"

#include <QFileDialog>
#include <utility>

namespace brindlemoor::qt {
namespace {

SaveDialogHandler& Handler() {
  static SaveDialogHandler handler;
  return handler;
}

}  // namespace

QString AskSaveFileName(QWidget* parent, const QStringList& filters, QString* selectedFilter) {
  if (Handler()) return Handler()(parent, filters, selectedFilter);
  // Qt separates filters with two semicolons, as in "CSV (*.csv);;Text (*.txt)".
  return QFileDialog::getSaveFileName(parent, QString(), QString(), filters.join(";;"),
                                      selectedFilter);
}

// The caller can keep the returned handler and put it back later.
SaveDialogHandler SetSaveDialogHandler(SaveDialogHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace brindlemoor::qt
