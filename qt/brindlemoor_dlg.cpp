#include "qt/brindlemoor_dlg.h"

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
#include <algorithm>
#include <memory>

#include "presenter/background_command.h"
#include "qt/about_dlg.h"
#include "qt/cell_editor.h"
#include "qt/device_table_model.h"
#include "qt/dialog_layout.h"
#include "qt/message_box.h"
#include "qt/qt_text.h"
#include "qt/ranges_dlg.h"
#include "qt/save_dialog.h"
#include "res/exchange_words.h"
#include "res/messages.h"
#include "res/resource_ids.h"
#include "res/strings.h"

namespace brindlemoor::qt {

CBrindlemoorDlg::CBrindlemoorDlg(int language, WindowSettings& settings, QWidget* parent,
                                 ExchangeTiming timing)
    : QDialog(parent),
      language_(language),
      presenter_(*this, std::make_unique<ExchangeCommandRunner>(kCommandWords, timing), settings) {
  const res::DialogTemplate& dialog = res::kMainDialog;
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(QIcon(QStringLiteral(":/brindlemoor.png")));
  const res::DialogBaseUnits base = TakeTemplate(this, dialog);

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

  connect(scanButton_, &QPushButton::clicked, this, [this] { presenter_.OnScan(); });
  connect(setButton_, &QPushButton::clicked, this, [this] { presenter_.OnSetConfig(); });
  connect(rebootButton_, &QPushButton::clicked, this, [this] { presenter_.OnReboot(); });
  connect(deviceTable_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    presenter_.OnCellDoubleClick(index.row(), index.column());
  });
  connect(cellEditor_, &CellEditor::commitRequested, this, &CBrindlemoorDlg::OnEditorKillFocus);
  connect(cellEditor_, &CellEditor::abandonRequested, this,
          [this] { presenter_.OnEditorAbandon(); });
  connect(cellEditor_, &CellEditor::nextCellRequested, this,
          [this] { presenter_.OnEditorTab(CellStep::kNext); });
  connect(cellEditor_, &CellEditor::previousCellRequested, this,
          [this] { presenter_.OnEditorTab(CellStep::kPrevious); });
  // The editor stands over one cell; once the table moves under it, it would
  // stand over another. The edit is settled first, as when the focus leaves.
  for (const QScrollBar* bar :
       {deviceTable_->verticalScrollBar(), deviceTable_->horizontalScrollBar()}) {
    connect(bar, &QScrollBar::valueChanged, this, &CBrindlemoorDlg::OnEditorKillFocus);
  }

  tick_ = new QTimer(this);
  tick_->setInterval(kTickInterval);
  connect(tick_, &QTimer::timeout, this, [this] { presenter_.OnTick(); });
  refresh_ = new QTimer(this);
  refresh_->setInterval(kRefreshInterval);
  connect(refresh_, &QTimer::timeout, this, [this] { presenter_.OnRefreshTimer(); });

  OnInitDialog();
}

CBrindlemoorDlg::~CBrindlemoorDlg() = default;

void CBrindlemoorDlg::OnInitDialog() {
  cellEditor_->hide();
  ApplyButtonCaptions();
  SetupDeviceTable();
  AddExportEntry();
  AddRangesEntries();
  AddAboutEntry();
  presenter_.OnInitDialog();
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
  model_ = new DeviceTableModel(presenter_.Table(), language_, this);
  deviceTable_->setModel(model_);
  deviceTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  deviceTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  deviceTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list for the next control, as in any dialog, instead of
  // walking its cells.
  deviceTable_->setTabKeyNavigation(false);
  // F2 and Enter on the list go to the presenter first (see eventFilter).
  deviceTable_->installEventFilter(this);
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

void CBrindlemoorDlg::AddExportEntry() {
  // In the window's context menu, beside the About entry; its shortcut works
  // wherever the focus is in the window, the cell editor included.
  exportAction_ = new QAction(FromUtf8(res::kExportMenuText), this);
  exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(exportAction_, &QAction::triggered, this, [this] { presenter_.OnExport(); });
  addAction(exportAction_);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CBrindlemoorDlg::AddRangesEntries() {
  auto* ranges = new QAction(FromUtf8(res::kRangesMenuText), this);
  connect(ranges, &QAction::triggered, this, [this] { presenter_.OnRanges(); });
  addAction(ranges);
  refreshAction_ = new QAction(FromUtf8(res::kRefreshMenuText), this);
  refreshAction_->setCheckable(true);
  // The presenter decides, and shows the check mark through ShowRefresh.
  connect(refreshAction_, &QAction::triggered, this, [this] { presenter_.OnToggleRefresh(); });
  addAction(refreshAction_);
}

void CBrindlemoorDlg::AddAboutEntry() {
  const QString text = FromUtf8(res::kAboutMenuText);
  if (text.isEmpty()) return;
  // Window managers here offer no system menu to extend: the entry lives in
  // the window's context menu instead.
  auto* about = new QAction(text, this);
  connect(about, &QAction::triggered, this, &CBrindlemoorDlg::OnAbout);
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // There is no help file: F1 opens the About box instead.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &CBrindlemoorDlg::OnAbout);
}

void CBrindlemoorDlg::changeEvent(QEvent* event) {
  // The editor would stand over nothing while the window is minimised.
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

void CBrindlemoorDlg::BringIntoView(int row, int column) {
  const QModelIndex index = model_->index(row, column);
  if (index.isValid()) deviceTable_->scrollTo(index);
}

CellGeometry CBrindlemoorDlg::GeometryOf(int row, int column) const {
  const QRect visual = deviceTable_->visualRect(model_->index(row, column));
  // The cell in the list's client coordinates: inside its frame, below
  // nothing but the header.
  const QPoint client = deviceTable_->viewport()->geometry().topLeft() -
                        QPoint(deviceTable_->frameWidth(), deviceTable_->frameWidth());
  const QPoint origin = deviceTable_->geometry().topLeft();
  return {{visual.left() + client.x(), visual.top() + client.y(), visual.width(), visual.height()},
          deviceTable_->columnWidth(column),
          {origin.x(), origin.y()}};
}

void CBrindlemoorDlg::ShowEditor(const PixelRect& rect, std::string_view utf8Text) {
  cellEditor_->setGeometry(ToQRect(rect));
  cellEditor_->setText(FromUtf8(utf8Text));
  cellEditor_->deselect();
  cellEditor_->show();
  cellEditor_->raise();
  cellEditor_->setFocus(Qt::OtherFocusReason);
}

std::string CBrindlemoorDlg::EditorText() const { return cellEditor_->text().toStdString(); }

void CBrindlemoorDlg::HideEditor() {
  if (cellEditor_->hasFocus()) deviceTable_->setFocus(Qt::OtherFocusReason);
  cellEditor_->clear();
  cellEditor_->hide();
}

void CBrindlemoorDlg::ShowMessage(std::string_view utf8Text, std::string_view utf8Detail) {
  qt::ShowMessage(this, FromUtf8(utf8Text), FromUtf8(utf8Detail));
}

std::optional<SaveChoice> CBrindlemoorDlg::AskSaveFileName(std::span<const FileFilter> filters) {
  QStringList texts;
  for (const FileFilter& filter : filters) texts << FromUtf8(filter.text);
  QString selected = texts.value(0);
  const QString path = qt::AskSaveFileName(this, texts, &selected);
  if (path.isEmpty()) return std::nullopt;
  // A filter the dialog does not name back counts as the first.
  return SaveChoice{path.toStdString(),
                    static_cast<std::size_t>(std::max<qsizetype>(texts.indexOf(selected), 0))};
}

void CBrindlemoorDlg::ShowCommandState(CommandState state) {
  // A refresh ticks, and otherwise leaves the window as it is when idle.
  const bool ticking = state != CommandState::kIdle;
  const bool running = ticking && state != CommandState::kRefreshing;
  if (ticking && !tick_->isActive()) {
    scanCaption_ = scanButton_->text();
    tick_->start();
  } else if (!ticking && tick_->isActive()) {
    tick_->stop();
  }
  // Working in the background: the window still takes the mouse.
  if (running != busyCursor_) {
    if (running) {
      QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
    busyCursor_ = running;
  }
  scanButton_->setText(state == CommandState::kScanning ? FromUtf8(res::StopCaptionFor(language_))
                                                        : scanCaption_);
  scanButton_->setEnabled(state != CommandState::kSending);
  setButton_->setEnabled(!running);
  rebootButton_->setEnabled(!running);
  // The list is still changing: there is nothing whole to export yet.
  exportAction_->setEnabled(!running);
}

std::optional<std::string> CBrindlemoorDlg::AskRangesText(
    std::string_view utf8Ranges,
    const std::function<std::string(std::string_view typed)>& refusal) {
  CRangesDlg dialog(this, FromUtf8(utf8Ranges), refusal);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Typed().toStdString();
}

void CBrindlemoorDlg::ShowRefresh(bool on) {
  refreshAction_->setChecked(on);
  if (on) {
    refresh_->start();
  } else {
    refresh_->stop();
  }
}

void CBrindlemoorDlg::ShowProgress(std::string_view utf8Text) {
  const QString caption = FromUtf8(res::kMainDialog.caption);
  setWindowTitle(utf8Text.empty() ? caption : caption + QStringLiteral(" — ") + FromUtf8(utf8Text));
}

void CBrindlemoorDlg::done(int result) {
  // Closing or Esc: a running command ends with the window.
  presenter_.OnClose();
  ShowCommandState(CommandState::kIdle);
  refresh_->stop();
  QDialog::done(result);
}

void CBrindlemoorDlg::OnEditorKillFocus() {
  if (!presenter_.IsEditing()) return;
  presenter_.OnEditorKillFocus();
  // A button press that took the focus is delivered after this returns; once
  // it has been, a refusal no longer stands in the way.
  QTimer::singleShot(0, this, [this] { presenter_.ForgetRefusal(); });
}

bool CBrindlemoorDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == deviceTable_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    std::optional<TableKey> tableKey;
    if (key == Qt::Key_F2) tableKey = TableKey::kF2;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) tableKey = TableKey::kEnter;
    if (tableKey && presenter_.OnTableKey(*tableKey)) return true;
  }
  auto* button = qobject_cast<QPushButton*>(watched);
  if (!button) return QDialog::eventFilter(watched, event);
  // Enter presses the button that has the focus, as in any dialog.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      button->click();
      return true;
    }
  }
  // The press that ended a refused edit does not go on to run its command.
  if (event->type() == QEvent::MouseButtonPress && presenter_.DropPressAfterRefusal()) return true;
  return QDialog::eventFilter(watched, event);
}

}  // namespace brindlemoor::qt
