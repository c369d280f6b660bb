#include "ui/brindlemoor_dlg.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

#include "exchange/messages.h"
#include "res/resource_ids.h"
#include "res/strings.h"
#include "ui/about_dlg.h"
#include "ui/cell_editor.h"
#include "ui/device_table_model.h"
#include "ui/dialog_layout.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace brindlemoor::ui {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CBrindlemoorDlg::CBrindlemoorDlg(int language, QWidget* parent, ExchangeTiming timing)
    : QDialog(parent), language_(language), commands_(table_, notifier_, timing) {
  const res::DialogTemplate& dialog = res::kMainDialog;
  setObjectName(QString::number(dialog.id));
  setWindowTitle(FromUtf8(dialog.caption));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/brindlemoor.png")));
  setFont(DialogFont(dialog));
  const res::DialogBaseUnits base = BaseUnitsOf(font());
  setFixedSize(ToQRect(res::ToPixels({0, 0, dialog.width, dialog.height}, base)).size());

  // The controls in template order, which is also the Tab order.
  for (const res::ControlTemplate& control : dialog.controls) {
    QWidget* widget = nullptr;
    switch (control.kind) {
      case res::ControlKind::kReportList:
        widget = deviceTable_ = new QTableView(this);
        break;
      case res::ControlKind::kLineEdit:
        widget = cellEditor_ = new CellEditor(this);
        break;
      default: {
        auto* button = new QPushButton(FromUtf8(control.caption), this);
        // No button is the default: Enter presses the one with the focus
        // (see eventFilter) and nothing elsewhere.
        button->setAutoDefault(false);
        button->installEventFilter(this);
        if (control.id == res::IDC_SCAN) scanButton_ = button;
        if (control.id == res::IDC_SET) setButton_ = button;
        if (control.id == res::IDC_REBOOT) rebootButton_ = button;
        widget = button;
        break;
      }
    }
    widget->setObjectName(QString::number(control.id));
    widget->setGeometry(ToQRect(res::ToPixels(control.rect, base)));
  }
  setTabOrder(scanButton_, setButton_);
  setTabOrder(setButton_, deviceTable_);
  setTabOrder(deviceTable_, rebootButton_);

  connect(scanButton_, &QPushButton::clicked, this, &CBrindlemoorDlg::OnScan);
  connect(setButton_, &QPushButton::clicked, this, &CBrindlemoorDlg::OnSetConfig);
  connect(rebootButton_, &QPushButton::clicked, this, &CBrindlemoorDlg::OnReboot);
  connect(deviceTable_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { OnCellDoubleClick(index.row(), index.column()); });
  connect(cellEditor_, &CellEditor::commitRequested, this, &CBrindlemoorDlg::OnEditorKillFocus);
  // The editor stands over one cell; once the table moves under it, it would
  // stand over another. The edit is settled first, as when the focus leaves.
  for (const QScrollBar* bar :
       {deviceTable_->verticalScrollBar(), deviceTable_->horizontalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, &CBrindlemoorDlg::OnEditorKillFocus);
  }
  connect(cellEditor_, &CellEditor::abandonRequested, this, &CBrindlemoorDlg::AbandonEdit);

  OnInitDialog();
}

CBrindlemoorDlg::~CBrindlemoorDlg() = default;

void CBrindlemoorDlg::OnInitDialog() {
  cellEditor_->hide();
  ApplyButtonCaptions();
  SetupDeviceTable();
  AddAboutEntry();
  scanButton_->setFocus();
}

void CBrindlemoorDlg::ApplyButtonCaptions() {
  const auto captions = res::ButtonCaptionsFor(language_);
  if (!captions) return;
  scanButton_->setText(FromUtf8(captions->scan));
  setButton_->setText(FromUtf8(captions->set));
  rebootButton_->setText(FromUtf8(captions->reboot));
}

void CBrindlemoorDlg::SetupDeviceTable() {
  model_ = new DeviceTableModel(table_, language_, this);
  deviceTable_->setModel(model_);
  deviceTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  deviceTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  deviceTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list for the next control, as in any dialog, instead of
  // walking its cells.
  deviceTable_->setTabKeyNavigation(false);
  deviceTable_->setShowGrid(true);
  deviceTable_->setSortingEnabled(false);
  deviceTable_->setWordWrap(false);
  deviceTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  deviceTable_->verticalHeader()->hide();
  deviceTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  deviceTable_->verticalHeader()->setDefaultSectionSize(deviceTable_->fontMetrics().height() + 4);
  // The selection stays visible while another control has the focus.
  QPalette palette = deviceTable_->palette();
  for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  }
  deviceTable_->setPalette(palette);

  QHeaderView* header = deviceTable_->horizontalHeader();
  header->setSectionsClickable(false);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Fixed);
  const auto columns = model_->Columns();
  for (std::size_t column = 0; column < columns.size(); ++column) {
    header->resizeSection(static_cast<int>(column), columns[column].width);
  }
}

void CBrindlemoorDlg::AddAboutEntry() {
  const QString text = FromUtf8(res::kAboutMenuText);
  if (text.isEmpty()) return;
#ifndef Q_OS_WIN
  // Window managers here offer no system menu to extend: the entry lives in
  // the window's context menu instead.
  auto* about = new QAction(text, this);
  connect(about, &QAction::triggered, this, &CBrindlemoorDlg::OnAbout);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
#else
  HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
  if (menu) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, res::IDM_ABOUTBOX, reinterpret_cast<LPCWSTR>(text.utf16()));
  }
#endif
  // There is no help file: F1 opens the About box instead.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &CBrindlemoorDlg::OnAbout);
}

#ifdef Q_OS_WIN
bool CBrindlemoorDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  const MSG* msg = static_cast<const MSG*>(message);
  if (eventType == "windows_generic_MSG" && msg->message == WM_SYSCOMMAND &&
      (msg->wParam & 0xFFF0) == static_cast<WPARAM>(res::IDM_ABOUTBOX)) {
    OnAbout();
    *result = 0;
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}
#endif

void CBrindlemoorDlg::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && isMinimized()) OnEditorKillFocus();
  QDialog::changeEvent(event);
}

void CBrindlemoorDlg::showEvent(QShowEvent* event) {
  if (!centred_) {
    CentreWindow(this, nullptr);
    centred_ = true;
  }
  QDialog::showEvent(event);
}

void CBrindlemoorDlg::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

std::optional<std::size_t> CBrindlemoorDlg::SelectedRow() const {
  const QModelIndexList rows = deviceTable_->selectionModel()->selectedRows();
  std::optional<std::size_t> first;
  for (const QModelIndex& index : rows) {
    const auto row = static_cast<std::size_t>(index.row());
    if (!first || row < *first) first = row;
  }
  return first;
}

void CBrindlemoorDlg::Report(const CommandOutcome& outcome) {
  ShowMessage(this, FromUtf8(outcome.message), FromUtf8(outcome.detail));
}

bool CBrindlemoorDlg::SettleEdit() {
  if (cellEditor_->isVisible()) {
    OnEditorKillFocus();
    return !refusedEditBlocksPress_;
  }
  return true;
}

void CBrindlemoorDlg::OnScan() {
  if (!SettleEdit()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const CommandOutcome outcome = commands_.Scan();
  QApplication::restoreOverrideCursor();
  Report(outcome);
}

void CBrindlemoorDlg::OnSetConfig() {
  if (!SettleEdit()) return;
  Report(commands_.SetConfig(SelectedRow()));
}

void CBrindlemoorDlg::OnReboot() {
  if (!SettleEdit()) return;
  Report(commands_.Reboot(SelectedRow()));
}

void CBrindlemoorDlg::OnCellDoubleClick(int row, int column) {
  if (row < 0) return;
  const QModelIndex index = model_->index(row, column);
  // A cell partly out of view is brought in before the editor opens, rather
  // than by the list's own delayed scroll, which would settle the new edit.
  if (index.isValid()) deviceTable_->scrollTo(index);
  const auto text = editSession_.Begin(table_, row, column);
  if (!text) return;
  // The cell in the list's client coordinates: inside its frame, below nothing
  // but the header.
  const QRect visual = deviceTable_->visualRect(index);
  const QPoint client = deviceTable_->viewport()->geometry().topLeft() -
                        QPoint(deviceTable_->frameWidth(), deviceTable_->frameWidth());
  const PixelRect cell{visual.left() + client.x(), visual.top() + client.y(), visual.width(),
                       visual.height()};
  const QPoint origin = deviceTable_->geometry().topLeft();
  const PixelRect placed =
      CellEditorRect(cell, deviceTable_->columnWidth(column), {origin.x(), origin.y()});

  cellEditor_->setGeometry(ToQRect(placed));
  cellEditor_->setText(QString::fromStdString(*text));
  cellEditor_->deselect();
  cellEditor_->show();
  cellEditor_->raise();
  cellEditor_->setFocus(Qt::OtherFocusReason);
}

void CBrindlemoorDlg::OnEditorKillFocus() {
  if (!editSession_.IsEditing()) return;
  const QString typed = cellEditor_->text();
  const CellEditSession::Commit result = editSession_.Finish(table_, typed.toStdString());
  // Hidden before any message box, so that the focus coming back after it
  // finds no editor to leave again.
  if (cellEditor_->hasFocus()) deviceTable_->setFocus(Qt::OtherFocusReason);
  cellEditor_->clear();
  cellEditor_->hide();
  if (result != CellEditSession::Commit::kRefused) return;
  refusedEditBlocksPress_ = true;
  ShowMessage(this, FromUtf8(messages::kFormatError));
  // A button press that took the focus is delivered after this returns; once
  // it has been, the refusal no longer stands in the way.
  QTimer::singleShot(0, this, [this] { refusedEditBlocksPress_ = false; });
}

void CBrindlemoorDlg::AbandonEdit() {
  editSession_.Abandon();
  deviceTable_->setFocus(Qt::OtherFocusReason);
  cellEditor_->clear();
  cellEditor_->hide();
}

bool CBrindlemoorDlg::eventFilter(QObject* watched, QEvent* event) {
  // Enter presses the button that has the focus, as in any dialog.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      button->click();
      return true;
    }
  }
  // The press that ended a refused edit does not go on to run its command.
  if (refusedEditBlocksPress_ && event->type() == QEvent::MouseButtonPress &&
      (watched == scanButton_ || watched == setButton_ || watched == rebootButton_)) {
    refusedEditBlocksPress_ = false;
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace brindlemoor::ui
