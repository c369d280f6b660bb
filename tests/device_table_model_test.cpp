// The window's table model under Qt's own model checker, through everything
// the window does to its table: rows appended one by one and in bursts,
// edits, conflicts coming and going, the list emptied.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtGlobal>
#include <string>
#include <vector>

#include "qt/device_table_model.h"
#include "table/device_columns.h"
#include "table/device_table.h"

namespace brindlemoor::qt {
namespace {

using testing::IsEmpty;

// Every warning Qt reports while it lives: the checker reports each broken
// rule as one.
class WarningLog {
 public:
  WarningLog() {
    log_ = this;
    previous_ =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type != QtDebugMsg && type != QtInfoMsg) log_->warnings.push_back(text.toStdString());
        });
  }
  ~WarningLog() {
    qInstallMessageHandler(previous_);
    log_ = nullptr;
  }
  WarningLog(const WarningLog&) = delete;
  WarningLog& operator=(const WarningLog&) = delete;

  std::vector<std::string> warnings;

 private:
  static inline WarningLog* log_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

DeviceRecord Device(int number) {
  const std::string digits = std::to_string(number);
  return {0, "10.0.0." + digits, "SERIAL" + std::string(2 - digits.size(), '0') + digits,
          "00:11:22:33:44:" + std::string(2 - digits.size(), '0') + digits};
}

TEST(DeviceTableModel, KeepsQtsModelRulesThroughAppendsEditsConflictsAndClears) {
  // English columns, and a language with none.
  for (const int language : {kLanguageEnglish, 0}) {
    SCOPED_TRACE(language);
    WarningLog log;
    DeviceTable table;
    DeviceTableModel model(table, language);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // One row, then a burst of three in one batch, then a device listed
    // already, which adds nothing.
    table.AddDeviceRow(Device(1), "198.18.1.1");
    {
      const DeviceTable::AppendBatch batch(table);
      for (int number = 2; number <= 4; ++number) {
        table.AddDeviceRow(Device(number), "198.18.1." + std::to_string(number));
      }
    }
    table.AddDeviceRow(Device(1), "198.18.1.1");
    { const DeviceTable::AppendBatch nothing(table); }
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(inserted.count(), 2);

    // Edits: a static address shared, then no longer; a serial number shared
    // by three rows.
    table.SetCell(3, kColumnStaticIp, "10.0.0.1");
    table.SetCell(3, kColumnStaticIp, "10.0.0.9");
    table.SetCell(0, kColumnSerialNumber, "SAMESN01");
    table.SetCell(2, kColumnSerialNumber, "SAMESN01");
    table.SetCell(3, kColumnSerialNumber, "SAMESN01");
    table.SetCell(1, kColumnLiveIp, "198.18.1.3");

    // Emptied, emptied again, and filled anew as a scan does.
    table.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    table.Clear();
    {
      const DeviceTable::AppendBatch batch(table);
      for (int number = 5; number <= 9; ++number) {
        table.AddDeviceRow(Device(number), "198.18.1.1");
      }
    }
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(4, kColumnSerialNumber).data().toString(),
              language == kLanguageEnglish ? "SERIAL09" : "");
    EXPECT_THAT(log.warnings, IsEmpty());
  }
}

}  // namespace
}  // namespace brindlemoor::qt
