#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace brindlemoor::qt {

// The address ranges dialog, laid out from its template: the ranges one a
// line. OK asks `refusal` about what was typed and, where it says why some
// ranges cannot be asked, tells that and stays open.
class CRangesDlg : public QDialog {
  Q_OBJECT

 public:
  using Refusal = std::function<std::string(std::string_view typed)>;
  CRangesDlg(QWidget* parent, const QString& ranges, Refusal refusal);
  QString Typed() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnOk();

  Refusal refusal_;
  QPlainTextEdit* edit_ = nullptr;
};

}  // namespace brindlemoor::qt
