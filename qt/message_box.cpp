/*
 * Shows a message in a modal warning box, or passes it to a handler when one is installed.
 */
#include "qt/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

namespace brindlemoor::qt {
namespace {

// Empty until set, and returned by reference so that SetMessageBoxHandler can replace it in place.
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

QString ApplicationTitle() {
  // Only the last suffix is dropped: "tool.v2.exe" gives "tool.v2".
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void ShowMessage(QWidget* parent, const QString& text, const QString& detail) {
  if (Handler()) {
    Handler()(parent, text, detail);
    return;
  }
  QMessageBox box(QMessageBox::Warning, ApplicationTitle(), text, QMessageBox::Ok, parent);
  box.setInformativeText(detail);
  box.exec();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace brindlemoor::qt
