#include "cli/cli_commands.h"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cell_argument.h"
#include "cli/pass_timing.h"
#include "cli/stream_notifier.h"
#include "exchange/device_commands.h"
#include "exchange/messages.h"
#include "protocol/device_record.h"
#include "table/device_table.h"

namespace brindlemoor::cli {
namespace {

// A value as typed for an option, and where its cell text goes once accepted.
struct TypedCell {
  std::string_view option;
  int column;
  std::string_view text;
  std::string* cellText;
  bool hex = false;  // the text spells the cell's bytes in hex
};

// Reports every refused value, naming its option; true when none was refused.
bool ReadTypedCells(std::span<const TypedCell> cells, std::ostream& err) {
  bool allAccepted = true;
  for (const TypedCell& cell : cells) {
    CellArgument argument = cell.hex ? ReadHexCellArgument(cell.column, cell.text)
                                     : ReadCellArgument(cell.column, cell.text);
    if (argument.cellText) {
      *cell.cellText = std::move(*argument.cellText);
    } else {
      err << messages::kFormatError << " (" << cell.option << ": " << argument.refusal << ")\n";
      allAccepted = false;
    }
  }
  return allAccepted;
}

// Successes go to `out`, everything else to `err`.
int Report(const CommandOutcome& outcome, std::ostream& out, std::ostream& err) {
  if (outcome.success) {
    out << outcome.message << '\n';
    return kExitSuccess;
  }
  err << outcome.message;
  if (!outcome.detail.empty()) err << " (" << outcome.detail << ')';
  err << '\n';
  // A request that could not be built is a refused value too: nothing was sent.
  return outcome.message == messages::kFormatError ? kExitUsage : kExitFailure;
}

}  // namespace

int RunScan(OutputFormat format, bool showPassTimes, std::ostream& out, std::ostream& err) {
  DeviceTable table;
  StreamNotifier notifier(err);
  DeviceCommands commands(table, notifier);
  std::vector<ExchangeTimes> passes;
  if (showPassTimes) commands.RecordExchangeTimes(&passes);
  const CommandOutcome outcome = commands.Scan();
  out << FormatTable(table, format) << std::flush;
  err << DescribePassTimes(passes);
  // The count is for people; stdout stays pure table data for programs.
  err << outcome.message << '\n';
  return outcome.success ? kExitSuccess : kExitFailure;
}

int RunSet(const SetArguments& arguments, std::ostream& out, std::ostream& err) {
  DeviceRecord record;
  std::string target;
  std::string dhcp;
  const TypedCell typed[] = {
      {"--target", kColumnLiveIp, arguments.target, &target},
      {arguments.serialNumberIsHex ? "--sn-hex" : "--sn", kColumnSerialNumber,
       arguments.serialNumber, &record.serialNumber, arguments.serialNumberIsHex},
      {"--dhcp", kColumnDhcp, arguments.dhcp, &dhcp},
      {"--static-ip", kColumnStaticIp, arguments.staticIp, &record.staticIp},
      {"--mac", kColumnMac, arguments.mac, &record.macAddress},
  };
  if (!ReadTypedCells(typed, err)) return kExitUsage;

  DeviceTable table;
  table.AddDeviceRow(record, target);
  // The row shows the DHCP text as typed, as an edited cell would.
  table.SetCell(0, kColumnDhcp, dhcp);
  StreamNotifier notifier(err);
  return Report(DeviceCommands(table, notifier).SetConfig(0), out, err);
}

int RunReboot(const RebootArguments& arguments, std::ostream& out, std::ostream& err) {
  DeviceRecord record;
  std::string target;
  std::vector<TypedCell> typed{{"--target", kColumnLiveIp, arguments.target, &target}};
  if (arguments.mac) typed.push_back({"--mac", kColumnMac, *arguments.mac, &record.macAddress});
  if (!ReadTypedCells(typed, err)) return kExitUsage;

  DeviceTable table;
  table.AddDeviceRow(record, target);
  StreamNotifier notifier(err);
  return Report(DeviceCommands(table, notifier).Reboot(0), out, err);
}

}  // namespace brindlemoor::cli
