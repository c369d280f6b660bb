#pragma once

#include <QLineEdit>

namespace brindlemoor::qt {

// The single-line editor laid over a table cell. Losing the focus or Enter
// ends the edit with a commit; Esc ends it without one. Neither key reaches
// the window, which would otherwise close.
class CellEditor : public QLineEdit {
  Q_OBJECT

 public:
  explicit CellEditor(QWidget* parent);

 signals:
  void commitRequested();
  void abandonRequested();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace brindlemoor::qt
