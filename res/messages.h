#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlemoor::messages {

// The fixed texts the user sees, the same in every interface language.
// Captions and headings, which follow the language, are in dialog_template.h
// and table/device_columns.h; the string table in strings.h.
inline constexpr std::string_view kSocketLibraryError = "make wsadata error.";
inline constexpr std::string_view kSettingFailed = "设置失败";
inline constexpr std::string_view kSelectDevice = "Select a device please!";
inline constexpr std::string_view kSuccess = "Success!";
inline constexpr std::string_view kFail = "Fail!";
inline constexpr std::string_view kRebootSuccess = "Success，please scan again in a short while!";
inline constexpr std::string_view kFormatError = "Format error！";
inline constexpr std::string_view kScanInterrupted =
    "Interrupted: the scan was stopped before its end; nothing is listed.";
inline constexpr std::string_view kApplyInterrupted =
    "Interrupted: no further settings were sent and the check scan was skipped; the results "
    "stand as far as the run got.";
// A restart meant for the device with MAC `asked` was answered from its
// address by the device with MAC `answered`.
inline std::string AnotherDeviceAnswered(std::string_view address, std::string_view answered,
                                         std::string_view asked) {
  return "the device answering at " + std::string(address) + " has MAC " + std::string(answered) +
         ", not " + std::string(asked);
}
// Its second line says why: which step failed, on which file.
inline constexpr std::string_view kExportFailed = "Export failed!";

// Said under the usage by brindlemoor-cli.exe started on a console of its
// own (double-clicked), whose window closes as soon as it ends.
inline constexpr std::string_view kCommandLineProgram =
    "brindlemoor-cli is a command-line program: open a Command Prompt (cmd.exe) and run it "
    "there, like brindlemoor-cli scan. To see the devices in a window, start brindlemoor.exe.";
inline constexpr std::string_view kPressAnyKeyToClose = "Press any key to close this window.";

// A socket call that failed: the system's words for the error, then its
// number. Where the system has no words for it (Wine has none for Winsock's
// errors), these stand in.
inline std::string SocketError(std::string_view words, long code) {
  return (words.empty() ? std::string("socket error") : std::string(words)) + " (" +
         std::to_string(code) + ")";
}

// Why a way to the devices could not be used: the step, then the system's
// words for the cause.
inline constexpr std::string_view kRequestTooLarge = "The request does not fit one datagram.";
inline std::string CannotCreateSocket(std::string_view why) {
  return "Cannot create a UDP socket: " + std::string(why);
}
inline std::string CannotListen(unsigned port, std::string_view why) {
  return "Cannot listen on UDP port " + std::to_string(port) + ": " + std::string(why);
}
// `where`: the address, and the adapter it was to go through.
inline std::string CannotSendTo(std::string_view where, std::string_view why) {
  return "Cannot send to " + std::string(where) + ": " + std::string(why);
}
inline constexpr std::string_view kNotAnIpv4Address = "not an IPv4 address";
// A settings request of a plan that could not be sent.
inline std::string CannotSend(std::string_view why) { return "Cannot send: " + std::string(why); }

// Why a file (an export, a report) was not written: the step that failed, on
// which file or folder, and the cause, in the system's words or in these.
inline std::string CannotCreateFileIn(std::string_view folder, std::string_view why) {
  return "Cannot create a file in " + std::string(folder) + ": " + std::string(why);
}
inline std::string CannotRead(std::string_view path, std::string_view why) {
  return "Cannot read " + std::string(path) + ": " + std::string(why);
}
inline std::string CannotWrite(std::string_view path, std::string_view why) {
  return "Cannot write " + std::string(path) + ": " + std::string(why);
}
inline std::string CannotReplace(std::string_view path, std::string_view why) {
  return "Cannot replace " + std::string(path) + ": " + std::string(why);
}
inline constexpr std::string_view kIsAFolder = "it is a folder";
inline constexpr std::string_view kIsASocket = "it is a socket, not a file";
inline constexpr std::string_view kNoPipeReader = "nothing reads from this named pipe";
inline constexpr std::string_view kLinkToNothing = "it is a link to nothing that exists";
inline constexpr std::string_view kFolderMissing = "the folder does not exist";
inline constexpr std::string_view kNotAFolder = "it is not a folder";
inline constexpr std::string_view kFolderTakesNoFiles = "the folder does not take new files";

inline constexpr std::string_view kNoUsableAdapter =
    "No network adapter can reach the devices: none is up with an IPv4 address that can "
    "broadcast.";

// Why a device found through `adapter` ("name (address/prefix)") may not
// answer there: its address belongs to another network.
inline std::string NotOnAdapterNetwork(std::string_view address, std::string_view adapter) {
  return std::string(address) + " is not on the network of adapter " + std::string(adapter);
}

// Why a device that did not answer at `address`, sent the way the routes
// choose, may not have: no network of this computer holds the address.
inline std::string NotOnAnyAdapterNetwork(std::string_view address) {
  return std::string(address) +
         " is on no adapter's network, so the request went the way the routes choose";
}

// The command line's advice after that.
inline constexpr std::string_view kNameTheAdapter =
    "To send out of the adapter the device is behind, name it with --adapter (brindlemoor-cli "
    "adapters lists them), or let set --device MAC find the device by a scan.";

// Why the command line refuses a target for one device: what the address is.
inline constexpr std::string_view kTargetIsLimitedBroadcast =
    "is the limited broadcast address and would reach every device; use --all-devices to mean "
    "that";
inline std::string TargetIsDirectedBroadcast(std::string_view adapter) {
  return "is the broadcast address of the network of adapter " + std::string(adapter) +
         " and would reach every device on it; use --all-devices to mean every device";
}
inline constexpr std::string_view kTargetIsMulticast =
    "is a multicast address (224.0.0.0/4) and would reach every device listening to its group; "
    "give the device's own address, or use --all-devices to mean every device";
inline constexpr std::string_view kTargetIsThisNetwork =
    "is in 0.0.0.0/8, which stands for this network and is no device's address";
inline constexpr std::string_view kTargetIsReserved =
    "is in the reserved block 240.0.0.0/4 and is no device's address";

// An adapter ("name (address/prefix)") named for a scan or a broadcast that
// cannot carry one, and why, in the words of the adapter list.
inline std::string AdapterNotForBroadcast(std::string_view adapter, std::string_view reason) {
  return std::string(adapter) + " cannot carry a scan or a broadcast (" + std::string(reason) +
         "); brindlemoor-cli adapters lists the ones that can";
}

// Where a device was seen: its live address and the adapter
// ("name (address/prefix)") its reply came in through.
inline std::string SeenAt(std::string_view address, std::string_view adapter) {
  return std::string(address) + " through adapter " + std::string(adapter);
}
// The device a command found by its MAC and is sent to.
inline std::string DeviceFound(std::string_view mac, std::string_view place) {
  return "Device " + std::string(mac) + " found at " + std::string(place);
}
inline std::string DeviceNotFound(std::string_view mac) {
  return "no device with MAC " + std::string(mac) + " answered the scan";
}
// `places` as SeenAt gives them, joined.
inline std::string DeviceSeenSeveralTimes(std::string_view mac, std::size_t times,
                                          std::string_view places) {
  return "MAC " + std::string(mac) + " answered " + std::to_string(times) + " times, from " +
         std::string(places) + "; choose one with --target and --adapter";
}

// Said once when the record of changes cannot be kept; `reason` names the
// file and why.
inline std::string AuditLogUnwritable(std::string_view reason) {
  return "Changes are not being recorded in the audit log (" + std::string(reason) +
         "); commands go on without it.";
}

// Why an address range as written cannot be asked.
inline constexpr std::string_view kRangeForms =
    "ADDRESS, FIRST-LAST or ADDRESS/PREFIX in dotted decimal, like 10.77.0.5, "
    "10.80.1.5-10.80.1.40 or 10.77.0.0/24";
inline std::string RangeUnreadable(std::string_view range) {
  return std::string(range) + " is not an address range (" + std::string(kRangeForms) + ")";
}
inline std::string RangeReversed(std::string_view range) {
  return std::string(range) + " is not an address range: its first address comes after its last";
}
inline std::string RangeTooLarge(std::string_view range, unsigned long long size,
                                 unsigned long long largest) {
  return std::string(range) + " holds " + std::to_string(size) + " addresses, more than the " +
         std::to_string(largest) + " of a /16";
}
// `what`: what that address reaches instead of one device.
inline std::string RangeHoldsNoHost(std::string_view range, std::string_view address,
                                    std::string_view what) {
  return std::string(range) + " holds " + std::string(address) + ", " + std::string(what) +
         ", which no single device answers at";
}
inline constexpr std::string_view kLimitedBroadcastAddress = "the limited broadcast address";
inline constexpr std::string_view kBroadcastAddressOfANetwork =
    "the broadcast address of a network of this computer";
inline constexpr std::string_view kMulticastAddress = "a multicast address (224.0.0.0/4)";
inline constexpr std::string_view kThisNetworkAddress =
    "an address of 0.0.0.0/8, which stands for this network";
inline constexpr std::string_view kReservedAddress = "an address of the reserved block 240.0.0.0/4";
// The command line's advice after a range refused for its size.
inline constexpr std::string_view kForceLargeRange = "--force asks every address all the same";
// A scan's outcome, after a range it did not ask (the window's, from config.ini).
inline std::string RangeNotScanned(std::string_view why) {
  return std::string(why) + ": it was not scanned";
}
inline std::string RangeHelp(unsigned long long largest) {
  return "Also ask every address of this range, one by one, for devices no broadcast reaches: " +
         std::string(kRangeForms) +
         " (a prefix means its hosts); repeatable. Ranges of more "
         "than " +
         std::to_string(largest) + " addresses need --force";
}

// An address range a scan was to ask whose addresses no route leads to.
inline std::string NoRouteToRange(std::string_view range) {
  return "No route leads to range " + std::string(range) + ": it was not scanned";
}

// An adapter ("name (address/prefix)") a scan was to go out of that is down
// or gone when a pass starts.
inline std::string AdapterDown(std::string_view adapter) {
  return std::string(adapter) + " is down: nothing was sent through it";
}

// A row's tooltip: the adapter ("name (address/prefix)") its device answered
// through.
inline std::string FoundThroughAdapter(std::string_view adapter) {
  return "Found through adapter " + std::string(adapter);
}

// A row's tooltip: the address range its device was asked through, and the
// adapter ("name (address/prefix)") the routes chose to it, if known.
inline std::string FoundThroughRange(std::string_view range, std::string_view adapter) {
  return "Found through range " + std::string(range) +
         (adapter.empty() ? "" : ", out of adapter " + std::string(adapter));
}

// The window's title while a scan runs; `rangeTotal` requests to its address
// ranges, if any, of which `rangeSent` have left.
inline std::string ScanProgress(int pass, std::size_t found,
                                std::optional<double> secondsSinceLastReply,
                                unsigned long long rangeSent, unsigned long long rangeTotal) {
  char since[32] = "no reply yet";
  if (secondsSinceLastReply) {
    std::snprintf(since, sizeof since, "last reply %.1f s ago", *secondsSinceLastReply);
  }
  const std::string ranges = rangeTotal == 0 ? std::string()
                                             : std::to_string(rangeSent) + "/" +
                                                   std::to_string(rangeTotal) + " range requests, ";
  return "Scanning: pass " + std::to_string(pass) + " of 2, " + ranges + std::to_string(found) +
         " found, " + since;
}

// The window's title after a refresh of its own could not use the network.
inline std::string RefreshFailed(std::string_view why) {
  return "Refresh failed: " + std::string(why);
}

// The ranges dialog's message box when some of what was typed cannot be asked.
inline constexpr std::string_view kRangesRefused = "Format error！";
// A setting the window holds for this run, which config.ini could not keep.
inline constexpr std::string_view kSettingNotSaved =
    "The setting holds until the window closes, but it was not saved!";

// A line of a row's tooltip: other rows ("row 4", "rows 4, 9") hold the same
// value as this one.
inline std::string SameStaticAddressAs(std::string_view rows) {
  return "Same static address as " + std::string(rows);
}
inline std::string SameLiveAddressAs(std::string_view rows) {
  return "Same live address as " + std::string(rows);
}
inline std::string SameSerialNumberAs(std::string_view rows) {
  return "Same serial number as " + std::string(rows);
}
inline std::string SameMacAs(std::string_view rows) { return "Same MAC as " + std::string(rows); }

// Rows named by their numbers ("row 4", "rows 4, 9"), then how many more
// are left unnamed ("rows 2, 3 and 40 more").
inline std::string RowNumbers(const std::vector<std::string>& numbers, std::size_t more) {
  std::string text = numbers.size() + more > 1 ? "rows " : "row ";
  for (std::size_t i = 0; i < numbers.size(); ++i) text += (i > 0 ? ", " : "") + numbers[i];
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}

// The command line's line after the count: values held by more than one row,
// one conflict for each value and kind, then those of each kind by the
// heading of its column ("3 conflicts (SN 1, MAC 2)").
inline std::string Conflicts(std::size_t count, std::string_view byKind) {
  return std::to_string(count) + (count == 1 ? " conflict (" : " conflicts (") +
         std::string(byKind) + ")";
}

// "%u device found！", the same for one device and for none.
inline std::string DevicesFound(unsigned count) {
  return std::to_string(count) + " device found！";
}

// A device as a plan's refusal names it: its live address and the adapter
// it answered through, if any.
inline std::string DeviceThrough(std::string_view liveAddress, std::string_view adapter) {
  return std::string(liveAddress) + (adapter.empty() ? "" : " through " + std::string(adapter));
}

// A plan line whose MAC several devices answered with. `adapterChooses`:
// each answered through an adapter of its own, so that --adapter can choose.
inline std::string MacOfSeveralDevices(std::string_view mac,
                                       const std::vector<std::string>& devices,
                                       bool adapterChooses) {
  std::string text =
      "MAC " + std::string(mac) + " answered from " + std::to_string(devices.size()) + " devices: ";
  for (std::size_t i = 0; i < devices.size(); ++i) text += (i > 0 ? ", " : "") + devices[i];
  return text + (adapterChooses ? "; choose one with --adapter"
                                : "; give all but one another MAC first (set --target)");
}

// Why a device of a plan did not end as asked, or how it got there.
inline constexpr std::string_view kNothingWasSent = "nothing was sent";
inline constexpr std::string_view kDeviceRefusedSettings = "the device refused the settings";
inline constexpr std::string_view kNoAnswerInterrupted =
    "no answer; interrupted before the check scan";
inline constexpr std::string_view kAcceptedUncheckable =
    "accepted; could not scan again to check: ";
inline constexpr std::string_view kNoAnswerUncheckable =
    "no answer; could not scan again to check: ";
inline constexpr std::string_view kAcceptedNotSeenAfter =
    "accepted, but did not answer the scan after";
inline constexpr std::string_view kNoAnswerNotSeenAfter = "no answer, before or after";
inline constexpr std::string_view kTookEffectUnanswered =
    "no answer to the settings, but they took effect";
inline constexpr std::string_view kAcceptedReportsOther = "said success but reports ";
inline constexpr std::string_view kNoAnswerReportsOther = "no answer; it reports ";
// A DHCP mode a device shows, which the tool never sends (`refusal` says why).
inline std::string DhcpNotSendable(std::string_view heading, std::string_view refusal,
                                   std::string_view asked) {
  return std::string(heading) + " " + std::string(refusal) + " to be sent, not " +
         std::string(asked);
}

// A device the settings went to, whose MAC several devices answered the
// check with through the same adapter.
inline std::string SeveralAnsweredAfter(std::size_t devices) {
  return std::to_string(devices) + " devices answered the scan after with this MAC";
}

// A command `watch --exec` ran for an event ("gone") that did not succeed.
inline std::string EventCommandExited(std::string_view event, int status) {
  return "--exec: the command for the " + std::string(event) + " event exited with status " +
         std::to_string(status);
}
inline std::string EventCommandSignalled(std::string_view event, int signal) {
  return "--exec: the command for the " + std::string(event) + " event was ended by signal " +
         std::to_string(signal);
}
inline std::string EventCommandNotStarted(std::string_view event, std::string_view why) {
  return "--exec: the command for the " + std::string(event) +
         " event could not be started: " + std::string(why);
}

}  // namespace brindlemoor::messages
