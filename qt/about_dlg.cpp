#include "qt/about_dlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "qt/dialog_layout.h"
#include "qt/qt_text.h"
#include "res/resource_ids.h"

namespace brindlemoor::qt {
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const res::DialogTemplate& dialog = res::kAboutDialog;
  const res::DialogBaseUnits base = TakeTemplate(this, dialog);

  for (const res::ControlTemplate& control : dialog.controls) {
    const QRect rect = ToQRect(res::ToPixels(control.rect, base));
    QWidget* widget = nullptr;
    switch (control.kind) {
      case res::ControlKind::kIcon: {
        auto* icon = new QLabel(this);
        icon->setPixmap(QIcon(QStringLiteral(":/brindlemoor.png")).pixmap(32, 32));
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        widget = icon;
        break;
      }
      case res::ControlKind::kPushButton: {
        auto* button = new QPushButton(FromUtf8(control.caption), this);
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
        widget = button;
        break;
      }
      default:
        widget = new QLabel(FromUtf8(control.caption), this);
        break;
    }
    widget->setObjectName(QString::number(control.id));
    widget->setGeometry(rect);
  }
}

// Placed before the base handler on each show; without a parent, CentreWindow uses the screen's
// available area.
void CAboutDlg::showEvent(QShowEvent* event) {
  CentreWindow(this, parentWidget());
  QDialog::showEvent(event);
}

}  // namespace brindlemoor::qt
