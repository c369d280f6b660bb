#pragma once

#include <QDialog>

namespace brindlemoor::qt {

// The About box, laid out from its dialog template.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace brindlemoor::qt
