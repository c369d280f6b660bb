#include "qt/cell_editor.h"

#include <QKeyEvent>

namespace brindlemoor::qt {

CellEditor::CellEditor(QWidget* parent) : QLineEdit(parent) {}

void CellEditor::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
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
