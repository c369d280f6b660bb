#pragma once

#include <QLineEdit>

namespace brindlemoor::qt {

// The single-line editor laid over a table cell. Losing the focus or Enter
// ends the edit with a commit; Esc ends it without one. Neither key reaches
// the window, which would otherwise close. Tab and Shift+Tab ask for the
// next or previous cell instead of moving the focus to another control.
class CellEditor : public QLineEdit {
  Q_OBJECT

 public:
  explicit CellEditor(QWidget* parent);

 signals:
  void commitRequested();
  void abandonRequested();
  void nextCellRequested();
  void previousCellRequested();

 protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace brindlemoor::qt
