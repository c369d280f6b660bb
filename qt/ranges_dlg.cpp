#include "qt/ranges_dlg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "qt/dialog_layout.h"
#include "qt/message_box.h"
#include "qt/qt_text.h"
#include "res/dialog_template.h"
#include "res/messages.h"

namespace brindlemoor::qt {

CRangesDlg::CRangesDlg(QWidget* parent, const QString& ranges, Refusal refusal)
    : QDialog(parent), refusal_(std::move(refusal)) {
  const res::DialogTemplate& dialog = res::kRangesDialog;
  const res::DialogBaseUnits base = TakeTemplate(this, dialog);

  for (const res::ControlTemplate& control : dialog.controls) {
    QWidget* widget = nullptr;
    switch (control.kind) {
      case res::ControlKind::kMultiLineEdit:
        widget = edit_ = new QPlainTextEdit(ranges, this);
        edit_->setTabChangesFocus(true);
        break;
      case res::ControlKind::kPushButton: {
        auto* button = new QPushButton(FromUtf8(control.caption), this);
        if (control.id == 1) {
          button->setDefault(true);
          connect(button, &QPushButton::clicked, this, &CRangesDlg::OnOk);
        } else {
          connect(button, &QPushButton::clicked, this, &QDialog::reject);
        }
        widget = button;
        break;
      }
      default: {
        auto* label = new QLabel(FromUtf8(control.caption), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = label;
        break;
      }
    }
    widget->setObjectName(QString::number(control.id));
    widget->setGeometry(ToQRect(res::ToPixels(control.rect, base)));
  }
}

QString CRangesDlg::Typed() const { return edit_->toPlainText(); }

void CRangesDlg::OnOk() {
  const std::string why = refusal_(Typed().toStdString());
  if (!why.empty()) {
    ShowMessage(this, FromUtf8(messages::kRangesRefused), FromUtf8(why));
    return;
  }
  accept();
}

void CRangesDlg::showEvent(QShowEvent* event) {
  CentreWindow(this, parentWidget());
  QDialog::showEvent(event);
}

}  // namespace brindlemoor::qt
