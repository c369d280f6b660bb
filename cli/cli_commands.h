#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/change_recorder.h"
#include "exchange/exchange_socket.h"
#include "exchange/range_sweep.h"
#include "format/table_format.h"

namespace brindlemoor::cli {

// Exit status of the tool.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,        // the device did not confirm, or the network or the output failed
  kExitUsage = 2,          // the command line or a value in it was refused; nothing was sent
  kExitInterrupted = 130,  // stopped by Ctrl+C, as a shell reports a program SIGINT ended
};

// Where a scan looks besides the broadcast, as typed: every address of the
// ranges, asked at `rate` requests a second; ranges larger than a /16 only
// when forced.
struct ReachArguments {
  std::vector<std::string> ranges;
  bool noBroadcast = false;
  double rate = kDefaultRangeRate;
  bool force = false;
};

struct ScanArguments {
  OutputFormat format = OutputFormat::kText;
  // stdout is a Windows console, which takes characters: a byte order mark
  // is for files and pipes only.
  bool toConsole = false;
  bool showPassTimes = false;
  // Names or addresses of the adapters to go out of; none for every one.
  std::vector<std::string> adapters;
  ReachArguments reach;
  ExchangeTiming timing;  // the protocol's, unless the tests shorten it
};

// The values typed for `set`, in UTF-8 as the terminal delivers them.
struct SetArguments {
  std::string target;  // empty with allDevices or device
  bool allDevices = false;
  // The MAC the device shows now, for a scan to find it by; in place of a
  // target.
  std::optional<std::string> device;
  std::string serialNumber;
  bool serialNumberIsHex = false;  // serialNumber spells its bytes in hex (--sn-hex)
  std::string dhcp;
  std::string staticIp;
  std::string mac;
  std::vector<std::string> adapters;   // as for ScanArguments
  ReachArguments reach;                // for the scan that finds `device`
  ChangeRecorder* recorder = nullptr;  // told of the change; none keeps no record
  ExchangeTiming timing;               // as for ScanArguments
};

struct RebootArguments {
  std::string target;  // empty with allDevices
  bool allDevices = false;
  std::optional<std::string> mac;
  std::vector<std::string> adapters;   // as for ScanArguments
  ChangeRecorder* recorder = nullptr;  // as for SetArguments
  ExchangeTiming timing;               // as for ScanArguments
};

struct ApplyArguments {
  std::string planPath;  // UTF-8
  std::size_t parallel = 32;
  bool dryRun = false;
  std::optional<std::string> reportPath;  // UTF-8
  std::vector<std::string> adapters;      // as for ScanArguments
  ReachArguments reach;                   // as for ScanArguments
  ChangeRecorder* recorder = nullptr;     // as for SetArguments
  ExchangeTiming timing;  // as for ScanArguments; each settings request waits its silence too
};

struct WatchArguments {
  std::chrono::duration<double> interval{15};  // from the start of one scan to the next
  std::optional<std::string> command;          // run through the shell for each event
  std::vector<std::string> adapters;           // as for ScanArguments
  ReachArguments reach;                        // as for ScanArguments
  ExchangeTiming timing;                       // as for ScanArguments
};

// Each command runs one exchange: results go to `out`, messages to `err`.
// Each returns the exit code. A scan with `showPassTimes` also tells on `err`
// how long each discovery pass took; one that asks ranges shows its progress
// when `err` is a terminal.
int RunScan(const ScanArguments& arguments, std::ostream& out, std::ostream& err);
int RunSet(const SetArguments& arguments, std::ostream& out, std::ostream& err);
int RunReboot(const RebootArguments& arguments, std::ostream& out, std::ostream& err);
// Configures the devices a plan file names; the table of results goes to
// `out`, refused lines, progress and the summary to `err`. Scan and apply stop
// when Interrupted() says so: a scan then lists nothing, an apply reports
// what it did so far.
int RunApply(const ApplyArguments& arguments, std::ostream& out, std::ostream& err);
// Scans every `interval` (at once after a scan that took longer) until
// Interrupted() says so, and writes each event NetworkWatch tells as one
// line (WatchLine) to `out`, at once; `command` gets each line on its stdin,
// and one that fails is told on `err`. A scan Ctrl+C stops tells nothing.
// Returns kExitSuccess once stopped, kExitFailure when `out` cannot be
// written.
int RunWatch(const WatchArguments& arguments, std::ostream& out, std::ostream& err);
// Lists the computer's IPv4 adapters.
int RunAdapters(std::ostream& out, std::ostream& err);

}  // namespace brindlemoor::cli
