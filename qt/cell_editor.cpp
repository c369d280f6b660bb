/*
 * Turns the keys and focus changes that end or move a cell edit into signals and leaves the rest
 * to QLineEdit. It neither hides nor moves itself; that is up to whoever receives the signals.
 */
#include "qt/cell_editor.h"

#include <QKeyEvent>

namespace brindlemoor::qt {

CellEditor::CellEditor(QWidget* parent) : QLineEdit(parent) {}

bool CellEditor::event(QEvent* event) {
  // Tab is taken here, before the widget's own handling moves the focus.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // Shift+Tab can arrive as Backtab or as Tab with Shift held. Both are tested before plain
      // Tab, which would otherwise step forwards.
      if (key->key() == Qt::Key_Backtab ||
          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
        event->accept();
        emit previousCellRequested();
        return true;
      }
      if (key->key() == Qt::Key_Tab) {
        event->accept();
        emit nextCellRequested();
        return true;
      }
    }
  }
  return QLineEdit::event(event);
}

void CellEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Focus lost while the editor is hidden asks for no commit.
  if (isVisible()) emit commitRequested();
}

void CellEditor::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      emit commitRequested();
      return;
    case Qt::Key_Escape:
      event->accept();
      emit abandonRequested();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

}  // namespace brindlemoor::qt
