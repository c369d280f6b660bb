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
// Its second line says why: which step failed, on which file.
inline constexpr std::string_view kExportFailed = "Export failed!";

// Why a file (an export, a report) was not written: the step that failed, on
// which file or folder, and the cause, in the system's words or in these.
inline std::string CannotCreateFileIn(std::string_view folder, std::string_view why) {
  return "Cannot create a file in " + std::string(folder) + ": " + std::string(why);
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

// The window's title while a scan runs.
inline std::string ScanProgress(int pass, std::size_t found,
                                std::optional<double> secondsSinceLastReply) {
  char since[32] = "no reply yet";
  if (secondsSinceLastReply) {
    std::snprintf(since, sizeof since, "last reply %.1f s ago", *secondsSinceLastReply);
  }
  return "Scanning: pass " + std::to_string(pass) + " of 2, " + std::to_string(found) + " found, " +
         since;
}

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

// Rows named by their numbers ("row 4", "rows 4, 9"), then how many more
// are left unnamed ("rows 2, 3 and 40 more").
inline std::string RowNumbers(const std::vector<std::string>& numbers, std::size_t more) {
  std::string text = numbers.size() + more > 1 ? "rows " : "row ";
  for (std::size_t i = 0; i < numbers.size(); ++i) text += (i > 0 ? ", " : "") + numbers[i];
  if (more > 0) text += " and " + std::to_string(more) + " more";
  return text;
}

// The command line's line after the count: values held by more than one row,
// one conflict for each value and kind.
inline std::string Conflicts(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " conflict" : " conflicts");
}

// "%u device found！", the same for one device and for none.
inline std::string DevicesFound(unsigned count) {
  return std::to_string(count) + " device found！";
}

}  // namespace brindlemoor::messages
