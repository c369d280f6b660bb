#pragma once

#include <QDialog>
#include <optional>

#include "exchange/device_commands.h"
#include "table/cell_editing.h"
#include "table/device_table.h"
#include "ui/message_box_notifier.h"

class QPushButton;
class QTableView;

namespace brindlemoor::ui {

class CellEditor;
class DeviceTableModel;

// The main window: the device table, its in-place cell editor and the Scan,
// Set and Reboot commands.
class CBrindlemoorDlg : public QDialog {
  Q_OBJECT

 public:
  CBrindlemoorDlg(int language, QWidget* parent = nullptr, ExchangeTiming timing = {});
  ~CBrindlemoorDlg() override;

  DeviceTable& Table() { return table_; }

  void OnScan();
  void OnSetConfig();
  void OnReboot();
  void OnCellDoubleClick(int row, int column);
  void OnEditorKillFocus();
  void OnAbout();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
#ifdef Q_OS_WIN
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

 private:
  void OnInitDialog();
  void ApplyButtonCaptions();
  void SetupDeviceTable();
  void AddAboutEntry();
  void AbandonEdit();
  // Settles an open edit before a command reads the table; false when the
  // edit was refused and the command must not run.
  bool SettleEdit();
  std::optional<std::size_t> SelectedRow() const;
  void Report(const CommandOutcome& outcome);

  int language_;
  DeviceTable table_;
  MessageBoxNotifier notifier_{this};
  DeviceCommands commands_;
  CellEditSession editSession_;
  DeviceTableModel* model_ = nullptr;
  QTableView* deviceTable_ = nullptr;
  CellEditor* cellEditor_ = nullptr;
  QPushButton* scanButton_ = nullptr;
  QPushButton* setButton_ = nullptr;
  QPushButton* rebootButton_ = nullptr;
  // Set while the press that took the focus from a refused edit is delivered.
  bool refusedEditBlocksPress_ = false;
  bool centred_ = false;
};

}  // namespace brindlemoor::ui
