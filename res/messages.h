#pragma once

#include <string>
#include <string_view>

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

// "%u device found！", the same for one device and for none.
inline std::string DevicesFound(unsigned count) {
  return std::to_string(count) + " device found！";
}

}  // namespace brindlemoor::messages
