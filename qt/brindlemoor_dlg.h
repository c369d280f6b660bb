#pragma once

#include <QDialog>
#include <optional>

#include "exchange/exchange_socket.h"
#include "presenter/main_window_presenter.h"
#include "res/window_words.h"
#include "table/device_table.h"

class QAction;
class QPushButton;
class QTimer;
class QTableView;

namespace brindlemoor::qt {

class CellEditor;
class DeviceTableModel;

// The main window: the device table, its in-place cell editor and the Scan,
// Set and Reboot buttons. It draws and forwards events; the presenter decides.
class CBrindlemoorDlg : public QDialog, private WordingWindowView {
  Q_OBJECT

 public:
  // `settings` keeps the address ranges and the refresh; it outlives the window.
  CBrindlemoorDlg(int language, WindowSettings& settings, QWidget* parent = nullptr,
                  ExchangeTiming timing = {});
  ~CBrindlemoorDlg() override;

  DeviceTable& Table() { return presenter_.Table(); }
  // Set and Reboot tell `recorder` of each change they make.
  void RecordChanges(ChangeRecorder* recorder) { presenter_.RecordChanges(recorder); }

  void OnScan() { presenter_.OnScan(); }
  bool CommandRunning() const { return presenter_.CommandRunning(); }
  void OnAbout();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnInitDialog();
  void ApplyButtonCaptions();
  void SetupDeviceTable();
  void AddExportEntry();
  void AddRangesEntries();
  void AddAboutEntry();
  // The editor lost the focus or the table moved under it.
  void OnEditorKillFocus();

  // MainWindowView, in words (WordingWindowView)
  std::optional<std::size_t> SelectedRow() const override;
  void BringIntoView(int row, int column) override;
  CellGeometry GeometryOf(int row, int column) const override;
  void ShowEditor(const PixelRect& rect, std::string_view utf8Text) override;
  std::string EditorText() const override;
  void HideEditor() override;
  void ShowMessage(std::string_view utf8Text, std::string_view utf8Detail) override;
  void ShowCommandState(CommandState state) override;
  void ShowProgress(std::string_view utf8Text) override;
  std::optional<std::string> AskRangesText(
      std::string_view utf8Ranges,
      const std::function<std::string(std::string_view typed)>& refusal) override;
  void ShowRefresh(bool on) override;
  std::optional<SaveChoice> AskSaveFileName(std::span<const FileFilter> filters) override;

  int language_;
  MainWindowPresenter presenter_;
  DeviceTableModel* model_ = nullptr;
  QTableView* deviceTable_ = nullptr;
  CellEditor* cellEditor_ = nullptr;
  QPushButton* scanButton_ = nullptr;
  QPushButton* setButton_ = nullptr;
  QPushButton* rebootButton_ = nullptr;
  QAction* exportAction_ = nullptr;
  QAction* refreshAction_ = nullptr;
  QTimer* tick_ = nullptr;     // runs while a command does
  QTimer* refresh_ = nullptr;  // runs while the window refreshes by itself
  bool busyCursor_ = false;
  QString scanCaption_;
  bool centred_ = false;
};

}  // namespace brindlemoor::qt
