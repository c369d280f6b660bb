#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor::win32 {

// The address ranges dialog (template IDD_RANGES) over `owner`, showing
// `utf8Ranges` one a line. OK asks `refusal` about what was typed and, where
// it says why some ranges cannot be asked, shows that over the dialog, which
// stays open. What was typed, in UTF-8, or nothing for Cancel.
std::optional<std::string> ShowRangesDialog(
    HINSTANCE instance, HWND owner, std::string_view utf8Ranges,
    const std::function<std::string(std::string_view typed)>& refusal);

}  // namespace brindlemoor::win32
