// Editing the device table the way the window and the command-line tool do:
// rows from devices, in-place edits through the column rules and code page 936,
// and the settings record a row turns into when it is sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/record_properties.h"
#include "presenter/cell_editing.h"
#include "protocol/device_record.h"
#include "protocol/ipv4_text.h"
#include "table/cell_validation.h"
#include "table/device_table.h"
#include "text/cp936_text.h"
#include "text/utf8_validity.h"

using namespace brindlemoor;
using brindlemoor::fuzz::CheckRecordEncoding;

namespace {

// ConsumeEnum draws from zero to kMaxValue, so the values must stay contiguous and kMaxValue must
// name the last step.
enum class Step {
  kAddRow,
  kBeginEdit,
  kTypeAndCommit,
  kCommitUntouched,
  kAbandon,
  kSend,
  kClear,
  kValidate,
  kMaxValue = kValidate
};

void AddRow(FuzzedDataProvider& input, DeviceTable& table) {
  std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(kDeviceRecordSize);
  // Near the end of the input fewer bytes may come than asked for; zeros fill the record up to its
  // fixed size.
  bytes.resize(kDeviceRecordSize);
  const DeviceRecord record = DecodeDeviceRecord(
      std::span<const std::uint8_t, kDeviceRecordSize>(bytes.data(), bytes.size()));
  const std::size_t before = table.RowCount();
  const std::string live = input.ConsumeRandomLengthString(20);
  // Through no adapter, a row is one MAC text answering from one address.
  bool known = false;
  // Looked up before the row is added, or the new row would match itself. A known pair must add
  // nothing.
  for (std::size_t i = 0; i < table.RowCount(); ++i) {
    known = known || (table.Cell(i, kColumnMac) == record.macAddress &&
                      table.Cell(i, kColumnLiveIp) == live);
  }
  FUZZ_CHECK(table.AddDeviceRow(record, live) == (known ? 0 : 1));
  FUZZ_CHECK(table.RowCount() == before + (known ? 0 : 1));
}

// What a press of Set sends for a row: exactly the texts it shows, or nothing.
void Send(FuzzedDataProvider& input, const DeviceTable& table) {
  // With no rows, `RowCount() - 1` would wrap round to the largest size and give a row that does
  // not exist.
  if (table.RowCount() == 0) return;
  const auto row = input.ConsumeIntegralInRange<std::size_t>(0, table.RowCount() - 1);
  const RowSettings settings = table.ReadRow(row);
  FUZZ_CHECK(settings.record.serialNumber == table.Cell(row, kColumnSerialNumber));
  FUZZ_CHECK(settings.record.staticIp == table.Cell(row, kColumnStaticIp));
  FUZZ_CHECK(settings.record.macAddress == table.Cell(row, kColumnMac));
  // Any text other than "1" must be sent as 0.
  FUZZ_CHECK(settings.record.dhcpMode == (table.Cell(row, kColumnDhcp) == "1" ? 1u : 0u));
  CheckRecordEncoding(settings.record);
}

void Validate(FuzzedDataProvider& input) {
  // The range reaches one past the columns at either end, so that columns which do not exist are
  // tried too.
  const int column = input.ConsumeIntegralInRange(-1, kDeviceColumnCount);
  const std::string typed = input.ConsumeRandomLengthString(40);
  const auto bytes = Utf8ToCp936(typed);
  // Text that is not valid UTF-8 must be refused whole, not converted in part. Valid text may be
  // refused as well, which ends the step below.
  if (!IsValidUtf8(typed)) FUZZ_CHECK(!bytes);
  if (!bytes) return;
  FUZZ_CHECK(IsValidUtf8(Cp936ToUtf8(*bytes)));
  const int accepted = ValidateCellText(column, *bytes);
  FUZZ_CHECK(accepted == 0 || accepted == 1);
  if (!accepted) return;
  switch (column) {
    case kColumnSerialNumber:
      FUZZ_CHECK(bytes->size() == 8);
      break;
    case kColumnDhcp:
      FUZZ_CHECK(*bytes == "0" || *bytes == "1");
      break;
    case kColumnStaticIp:
      // The fallback lets one comparison rule out two cases: text that does not parse, and the
      // all-ones address itself.
      FUZZ_CHECK(ParseIpv4Text(*bytes).value_or(kAllOnesAddress) != kAllOnesAddress);
      break;
    case kColumnMac:
      FUZZ_CHECK(bytes->size() == 17);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  DeviceTable table;
  CellEditSession session;
  std::optional<std::string> shown;
  std::string before;    // the edited cell's bytes when the editor opened
  bool cleared = false;  // the table lost its rows while the editor was open
  // Table and session live through the whole run, so the steps act on what earlier ones left. Each
  // step draws at least its own number from the input, so the loop ends.
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeEnum<Step>()) {
      case Step::kAddRow:
        AddRow(input, table);
        break;
      case Step::kBeginEdit: {
        const int row = input.ConsumeIntegralInRange(-1, static_cast<int>(table.RowCount()));
        const int column = input.ConsumeIntegralInRange(-1, kDeviceColumnCount);
        shown = session.Begin(table, row, column);
        // A refused Begin must also leave no earlier edit open, as `shown` is then empty.
        FUZZ_CHECK(session.IsEditing() == shown.has_value());
        if (!shown) break;
        FUZZ_CHECK(column > kColumnSequence && column < kDeviceColumnCount);
        FUZZ_CHECK(IsValidUtf8(*shown));
        before = table.Cell(static_cast<std::size_t>(row), column);
        cleared = false;
        break;
      }
      case Step::kTypeAndCommit:
      case Step::kCommitUntouched: {
        // Both commit steps run this code; the drawn flag decides whether the shown text goes back
        // unchanged. Without an open edit the flag is not drawn and the text is random.
        const bool untouched = session.IsEditing() && input.ConsumeBool();
        const std::string typed =
            untouched ? shown.value_or("") : input.ConsumeRandomLengthString(40);
        // State, row and column are taken before Finish, which ends the session whatever the
        // outcome.
        const bool editing = session.IsEditing();
        const auto rowCount = table.RowCount();
        const int row = session.Row();
        const int column = session.Column();
        const auto commit = session.Finish(table, typed);
        FUZZ_CHECK(!session.IsEditing());
        FUZZ_CHECK(table.RowCount() == rowCount);
        if (!editing) {
          FUZZ_CHECK(commit == CellEditSession::Commit::kNotEditing);
          break;
        }
        if (commit == CellEditSession::Commit::kNotEditing) break;  // the row went meanwhile
        // After a Clear, new rows may have reached the edited index, and `before` tells nothing
        // about them.
        if (cleared) break;  // another row stands where the edited one was
        const std::string& cell = table.Cell(static_cast<std::size_t>(row), column);
        if (commit == CellEditSession::Commit::kAccepted) {
          // An accepted cell must pass the column rule as stored. Text committed untouched must
          // come back to the very bytes it was shown from, so the conversion to UTF-8 and back may
          // lose nothing.
          FUZZ_CHECK(ValidateCellText(column, cell) == 1);
          if (untouched) FUZZ_CHECK(cell == before);
        } else {
          // Any other outcome must leave the cell as it was when the editor opened.
          FUZZ_CHECK(cell == before);
        }
        break;
      }
      case Step::kAbandon:
        session.Abandon();
        FUZZ_CHECK(!session.IsEditing());
        break;
      case Step::kSend:
        Send(input, table);
        break;
      case Step::kClear:
        table.Clear();
        // Stays set until the next successful Begin, even if rows are added meanwhile.
        cleared = true;
        FUZZ_CHECK(table.RowCount() == 0);
        break;
      case Step::kValidate:
        Validate(input);
        break;
    }
  }
  // Whatever edits were made, each remaining row must still be found by the MAC and live address
  // it now shows.
  for (std::size_t i = 0; i < table.RowCount(); ++i) {
    FUZZ_CHECK(table.ListsDevice(table.Cell(i, kColumnMac), table.Cell(i, kColumnLiveIp), nullptr));
  }
  return 0;
}
